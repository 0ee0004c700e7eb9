// The image tray beside the metadata pane keeps two columns of thumbnails or more at the default
// font and at one and a half times it, on a laptop's screen, and its status line shows its text
// whole or elided with the whole text as its tool tip.

#include "LayoutFixture.h"

#include "explorer/QNMetadataExplorer.h"
#include "explorer/QNMetadataTree.h"
#include "controls/QNElidedLabel.h"
#include "frame/QNMainFrame.h"
#include "frame/QNModeView.h"
#include "tray/QNImageTray.h"
#include "tray/QNImageTrayPanel.h"

#include <QGuiApplication>
#include <QLabel>
#include <QStatusBar>
#include <QScreen>

#include <gtest/gtest.h>

namespace QNLayoutTest {
namespace {

class TrayColumnsTest : public ::testing::TestWithParam<double> {};

TEST_P(TrayColumnsTest, TheTrayKeepsTwoColumnsBesideTheMetadataPane)
{
    LayoutFixture fixture(GetParam());
    QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    // Three quarters of the screen, as a first start places it, and the whole screen.
    const QRect area = screen->availableGeometry();
    for (const QSize size : {area.size() * 3 / 4, area.size() - QSize(0, 30)}) {
        QNMainFrame frame;
        frame.setGeometry(QRect(area.topLeft() + QPoint(0, 30), size));
        frame.show();
        Pump();
        for (int mode : {2, 3, 4}) {
            frame.SetMode(mode);
            Pump();
            Pump();
            QNImageTray* tray = QNImageTray::Instance();
            ASSERT_NE(tray, nullptr);
            // Pictures in the tray, one selected: the metadata pane shows its blocks.
            for (long id : {1L, 2L, 3L})
                tray->AddImageWithThumbnail(ImageManager::Instance().GetImageById(id), false);
            tray->SetSelected(0, true);
            if (QNMetadataExplorer* explorer = QNMetadataExplorer::Instance()) {
                explorer->Refresh();
                QNMetadataTree* tree = explorer->GetTree();
                for (int i = 0; i < tree->topLevelItemCount(); ++i)
                    tree->topLevelItem(i)->setExpanded(true);
                tree->setCurrentItem(tree->RootItem());
            }
            Pump();
            Pump();
            EXPECT_GE(tray->ColumnCount(), 2) << size.width() << " x " << size.height() << ", mode " << mode
                                              << ": the tray is " << tray->viewport()->width() << " pixels wide";
        }
    }
}

// A status text longer than the window is wide is elided, whole in its tool tip, and does not
// widen the window.
TEST_P(TrayColumnsTest, ALongStatusTextIsElidedWithTheWholeTextAsToolTip)
{
    LayoutFixture fixture(GetParam());
    QNMainFrame frame;
    frame.setGeometry(QRect(0, 30, 900, 600));
    frame.show();
    Pump();
    const int least = frame.minimumSizeHint().width();
    QString text = Label("UIStatusHashingFailed");
    text = text.replace(QStringLiteral("%s"), QStringLiteral("1234"));
    text = text + QLatin1Char(' ') + text;
    frame.SetStatusText(text);
    Pump();
    EXPECT_EQ(frame.StatusText(), text);
    EXPECT_EQ(frame.minimumSizeHint().width(), least);
    EXPECT_EQ(frame.width(), 900);
    auto* pane = frame.statusBar()->findChild<QNElidedLabel*>();
    ASSERT_NE(pane, nullptr);
    EXPECT_TRUE(pane->IsElided());
    EXPECT_LE(pane->fontMetrics().horizontalAdvance(pane->text()), pane->contentsRect().width());
    EXPECT_EQ(pane->toolTip(), text);
}

INSTANTIATE_TEST_SUITE_P(Fonts, TrayColumnsTest, ::testing::Values(1.0, 1.5),
                         [](const ::testing::TestParamInfo<double>& info) {
                             return info.param > 1.0 ? std::string("Large") : std::string("Default");
                         });

} // namespace
} // namespace QNLayoutTest
