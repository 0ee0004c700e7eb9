// The panels that hold the tray and the preview: the tray panel's geometry, status line and
// tools button, the preview panel following the current picture, the browse panel, and their
// places in the refresh registry.

#include "tray/TrayFixture.h"

#include "tray/QNImageTrayPanel.h"
#include "controls/QNElidedLabel.h"
#include "tray/QNPreviewPanel.h"
#include "tray/QNRefreshablePanel.h"

#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTimer>

namespace {

using QNTrayTest::TrayFixture;

class ModePanelsTest : public TrayFixture {};

TEST_F(ModePanelsTest, TrayPanelPlacesTrayStatusLineAndToolsButton)
{
    QNImageTrayPanel panel;
    panel.resize(500, 400);
    panel.show();
    QCoreApplication::processEvents();
    QNImageTray* t = panel.GetTray();
    ASSERT_EQ(QNImageTray::Instance(), t);
    EXPECT_EQ(t->geometry(), QRect(0, 0, 500, 350));
    EXPECT_EQ(t->objectName(), "id59648");
    EXPECT_EQ(panel.GetStatusLine()->geometry(), QRect(0, 350, 500, 16));
    EXPECT_EQ(panel.GetToolsButton()->geometry(), QRect(210, 373, 80, 23));
    EXPECT_EQ(panel.GetToolsButton()->objectName(), "id32814");
    EXPECT_EQ(panel.GetToolsButton()->text(), Label("UITrayTrayTools"));
    EXPECT_EQ(panel.GetStatusLine()->text(), Label("UITrayStatusBar"));
    EXPECT_EQ(panel.GetStatusLine()->alignment(), Qt::AlignCenter);

    panel.resize(300, 200);
    QCoreApplication::processEvents();
    EXPECT_EQ(t->geometry(), QRect(0, 0, 300, 150));
    EXPECT_EQ(panel.GetToolsButton()->geometry(), QRect(110, 173, 80, 23));
}

TEST_F(ModePanelsTest, StatusLineCountsSelectedTotalAndHidden)
{
    const std::vector<Image*> images = Pictures(40);
    QNImageTrayPanel panel;
    panel.resize(500, 400);
    panel.show();
    QNImageTray* t = panel.GetTray();
    for (Image* image : images)
        t->AddImageWithThumbnail(image, false);
    for (int i = 0; i < 5; ++i)
        t->SetSelected(i, true);
    t->HideSelected();  // lays out with redraw, which refreshes the panels
    for (int i = 10; i < 13; ++i)
        t->SetSelected(i, true);
    RefreshAllPanels();
    const QString expected = LabelFormatter::Format(Label("UITrayNumOfNumSelectedNumHidden"),
                                                    {QStringLiteral("3"), QStringLiteral("40"), QStringLiteral("5")});
    EXPECT_EQ(panel.GetStatusLine()->text(), expected);
    EXPECT_TRUE(expected.contains(QStringLiteral("40")));
}

// A panel too narrow for the status text elides it and gives the whole text as the tool tip;
// wide again, the whole text shows and the tool tip goes.
TEST_F(ModePanelsTest, ANarrowStatusLineElidesItsTextWithTheWholeTextAsToolTip)
{
    const std::vector<Image*> images = Pictures(7);
    QNImageTrayPanel panel;
    panel.resize(500, 400);
    panel.show();
    QNImageTray* t = panel.GetTray();
    for (Image* image : images)
        t->AddImageWithThumbnail(image, false);
    RefreshAllPanels();
    const QString whole = LabelFormatter::Format(Label("UITrayNumOfNumSelectedNumHidden"),
                                                 {QStringLiteral("0"), QStringLiteral("7"), QStringLiteral("0")});
    QNElidedLabel* status = panel.GetStatusLine();
    EXPECT_EQ(status->text(), whole);
    EXPECT_TRUE(status->toolTip().isEmpty());

    panel.resize(status->fontMetrics().horizontalAdvance(whole) / 2, 400);
    QCoreApplication::processEvents();
    EXPECT_NE(status->text(), whole);
    EXPECT_TRUE(status->text().endsWith(QChar(0x2026))) << status->text().toStdString();
    EXPECT_LE(status->fontMetrics().horizontalAdvance(status->text()), status->contentsRect().width());
    EXPECT_EQ(status->toolTip(), whole);
    EXPECT_EQ(status->FullText(), whole);

    panel.resize(500, 400);
    QCoreApplication::processEvents();
    EXPECT_EQ(status->text(), whole);
    EXPECT_TRUE(status->toolTip().isEmpty());
}

TEST_F(ModePanelsTest, StatusLineFollowsTheLoadersWithoutASelection)
{
    const std::vector<Image*> images = Pictures(12);
    QNImageTrayPanel panel;
    panel.resize(500, 400);
    panel.show();
    QNImageTray* t = panel.GetTray();
    std::vector<long> ids;
    for (Image* image : images)
        ids.push_back(image->GetImageId());
    t->ClearRepaintLog();
    t->StartThumbnailLoaderForIds(ids);
    ASSERT_TRUE(WaitForLoader(*t, 2)) << ::testing::PrintToString(t->RepaintLog());
    QCoreApplication::processEvents();
    EXPECT_EQ(panel.GetStatusLine()->text(),
              LabelFormatter::Format(Label("UITrayNumOfNumSelectedNumHidden"),
                                     {QStringLiteral("0"), QStringLiteral("12"), QStringLiteral("0")}));
}

TEST_F(ModePanelsTest, ToolsButtonOpensTheTrayMenuBelowItself)
{
    QNImageTrayPanel panel;
    panel.resize(500, 400);
    panel.show();
    QPoint shownAt;
    int items = 0;
    QTimer::singleShot(100, [&] {
        if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
            shownAt = menu->pos();
            items = static_cast<int>(menu->actions().size());
            menu->close();
        }
    });
    panel.GetToolsButton()->click();
    EXPECT_EQ(items, 16);
    const QPoint corner = panel.GetToolsButton()->mapToGlobal(QPoint(0, panel.GetToolsButton()->height()));
    // The window system may move a menu to keep it on the screen; offscreen it stays.
    EXPECT_EQ(shownAt, corner);
}

TEST_F(ModePanelsTest, PreviewFollowsTheCurrentPicture)
{
    const std::vector<Image*> images = {Picture(1, QSize(400, 200), Qt::blue), Picture(1, QSize(300, 300), Qt::red)};
    auto trayPanel = std::make_unique<QNImageTrayPanel>();
    trayPanel->resize(500, 400);
    trayPanel->show();
    QNPreviewPanel preview;
    preview.resize(300, 200);
    preview.show();
    QNImageTray* t = trayPanel->GetTray();
    for (Image* image : images)
        t->AddImageWithThumbnail(image, false);
    t->LayoutTray(true);
    EXPECT_FALSE(preview.IsShowingImage());

    auto click = [t](int index, Qt::KeyboardModifiers modifiers) {
        QTest::mouseClick(t->viewport(), Qt::LeftButton, modifiers, QPoint(index * 120 + 60, 60));
    };
    click(0, Qt::NoModifier);
    EXPECT_TRUE(preview.IsShowingImage());
    EXPECT_EQ(preview.GetPicturePath().toStdString(), images[0]->GetFilePath());
    // Read on a worker: the panel says so meanwhile.
    QTRY_VERIFY(!preview.IsLoading());
    EXPECT_EQ(preview.GetPicture().size(), QSize(400, 200));
    // The whole picture fitted into the panel, centred.
    const QRect shown = preview.PictureRect();
    EXPECT_TRUE(preview.contentsRect().contains(shown));
    EXPECT_EQ(shown.center(), preview.contentsRect().center());
    EXPECT_NEAR(double(shown.width()) / shown.height(), 2.0, 0.05);

    // Two selected with the last click on a selected picture: that one.
    click(1, Qt::ControlModifier);
    EXPECT_EQ(preview.GetPicturePath().toStdString(), images[1]->GetFilePath());
    // The last click left its picture unselected: the only selected one. The picture read
    // for the click before is dropped when it arrives.
    click(1, Qt::ControlModifier);
    EXPECT_EQ(preview.GetPicturePath().toStdString(), images[0]->GetFilePath());
    QTRY_VERIFY(!preview.IsLoading());
    EXPECT_EQ(preview.GetPicture().size(), QSize(400, 200));
    // Two selected without a selected anchor: nothing, and the panel says so.
    t->SelectAll(true);
    t->InvertSelection(false);
    t->InvertSelection(true);
    EXPECT_EQ(t->GetSelectedCount(), 2);
    EXPECT_FALSE(preview.IsShowingImage());
    EXPECT_TRUE(preview.PictureRect().isEmpty());
    QImage painted(preview.size(), QImage::Format_RGB32);
    painted.fill(Qt::magenta);
    preview.render(&painted);
    const QRgb workspace = preview.palette().color(QPalette::Dark).rgb();
    EXPECT_EQ(painted.pixel(preview.width() / 2, 5), workspace);
    int text = 0;
    for (int x = 0; x < preview.width(); ++x)
        text += painted.pixel(x, preview.height() / 2) != workspace ? 1 : 0;
    EXPECT_GT(text, 0);

    // A picture whose file went away: no picture, nothing thrown, and the panel says that the
    // file is missing, naming it.
    t->DeselectAll(false);
    std::filesystem::remove(images[1]->GetFilePath());
    click(1, Qt::NoModifier);
    EXPECT_TRUE(preview.IsShowingImage());
    QTRY_VERIFY(!preview.IsLoading());
    EXPECT_TRUE(preview.GetPicture().isNull());
    const std::string told = preview.GetProblem().toStdString();
    EXPECT_NE(told.find("missing"), std::string::npos) << told;
    EXPECT_NE(told.find(images[1]->GetFilePath()), std::string::npos) << told;
    QImage missing(preview.size(), QImage::Format_RGB32);
    preview.render(&missing);
    const QRgb base = preview.palette().color(QPalette::Base).rgb();
    int words = 0;
    for (int y = 0; y < preview.height(); ++y)
        for (int x = 0; x < preview.width(); x += 2)
            words += missing.pixel(x, y) != base ? 1 : 0;
    EXPECT_GT(words, 100); // the frame alone is less

    // Without a tray: nothing.
    trayPanel.reset();
    preview.Refresh();
    EXPECT_FALSE(preview.IsShowingImage());
}

TEST_F(ModePanelsTest, PanelsLeaveTheRegistryWhenDestroyed)
{
    const int before = RegisteredPanelCount();
    {
        QNImageTrayPanel trayPanel;
        QNPreviewPanel preview;
        EXPECT_EQ(RegisteredPanelCount(), before + 2);
        EXPECT_NE(QNImageTray::Instance(), nullptr);
    }
    EXPECT_EQ(RegisteredPanelCount(), before);
    EXPECT_EQ(QNImageTray::Instance(), nullptr);
    // Refreshing afterwards reaches no destroyed panel.
    RefreshAllPanels();
}

} // namespace
