// The mode views: pane widths with their floors and minimums, widths stored when a view goes,
// the right pane kept at 170 pixels, the catalogue view's Done, the main menu's Backup and the
// pane keys.

#include "frame/FrameFixture.h"

#include "xml/XercesConfigurationFile.h"
#include "xml/XercesLabelFile.h"
#include "database/Database.h"
#include "commands/QNCommandIds.h"
#include "frame/QNMainMenuView.h"
#include "frame/QNModeView.h"
#include "controls/QNSplitterWnd.h"
#include "controls/QNProgressWnd.h"
#include "frame/QNBackupCommand.h"
#include "browse/QNGroupBrowsePanel.h"
#include "core/ImageManager.h"
#include "support/ProfileFixture.h"

#include <QApplication>
#include <QListWidget>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <string>

namespace {

using QNFrameTest::FrameFixture;

class ModeViewTest : public FrameFixture {
protected:
    static void SetWidth(const char* key, int value) { XercesConfigurationFile::Instance().SetInt(key, value); }
    static int Width(const char* key) { return XercesConfigurationFile::Instance().GetInt(key); }

    QNSplitterWnd* Splitter() const
    {
        QNModeView* view = frame->GetCurrentView();
        return view ? view->GetSplitter() : nullptr;
    }
    int LeftWidth() const { return Splitter()->sizes().value(0); }
};

struct FloorCase {
    int mode;
    const char* leftKey;
    int stored;
    int ideal;     // the width the view starts from
    int minimum;   // the column's minimum
    int shown;     // the width of the left pane once laid out
};

TEST_F(ModeViewTest, StoredLeftWidthsGetTheirFloorsAndMinimums)
{
    MakeFrame();
    frame->resize(1200, 800);
    const FloorCase cases[] = {
        {2, "CheckViewLeft", 530, 530, 520, 530},
        {2, "CheckViewLeft", 300, 520, 520, 520},
        {3, "CatalogueViewLeft", 519, 520, 520, 520},
        {4, "SearchViewLeft", 530, 520, 520, 520},  // below 540 starts at 520
        {4, "SearchViewLeft", 539, 520, 520, 520},
        {4, "SearchViewLeft", 540, 540, 520, 540},
        {4, "SearchViewLeft", 300, 520, 520, 520},
        {5, "BrowseViewLeft", 50, 100, 160, 160},  // the floor, then the column minimum (or the texts' need)
        {5, "BrowseViewLeft", 300, 300, 160, 300},
    };
    for (const FloorCase& c : cases) {
        Switch(1);
        SetWidth(c.leftKey, c.stored);
        Switch(c.mode);
        ASSERT_NE(Splitter(), nullptr) << c.leftKey;
        EXPECT_EQ(Splitter()->PaneMinimum(0), c.minimum) << c.leftKey << " " << c.stored;
        EXPECT_EQ(Splitter()->PaneMinimum(1), 160) << c.leftKey;
        // Never below what the pane's own texts need.
        const int need = frame->GetCurrentView()->GetPane(0)->minimumSizeHint().width();
        EXPECT_EQ(LeftWidth(), std::max(c.shown, need)) << c.leftKey << " " << c.stored;
        if (c.ideal >= c.minimum) {
            EXPECT_EQ(Splitter()->PaneIdeal(0), c.ideal) << c.leftKey << " " << c.stored;
        }
    }
}

TEST_F(ModeViewTest, RightFloorAndWidthsStoredWhenTheViewGoes)
{
    MakeFrame();
    frame->resize(1200, 800);
    SetWidth("CheckViewRight", 20);
    Switch(2);
    EXPECT_EQ(Splitter()->PaneIdeal(1), 160);
    // The bar moved by the user: both widths are stored when the view is destroyed.
    Splitter()->DragBarTo(600);
    const QList<int> sizes = Splitter()->sizes();
    EXPECT_EQ(sizes.value(0), 600);
    Switch(5);
    EXPECT_EQ(Width("CheckViewLeft"), 600);
    EXPECT_EQ(Width("CheckViewRight"), sizes.value(1));
    // Stored even when the bar never moved, and when the frame itself goes.
    const int browseLeft = LeftWidth();
    const int browseRight = Splitter()->sizes().value(1);
    SetWidth("BrowseViewLeft", 1);
    SetWidth("BrowseViewRight", 1);
    frame.reset();
    EXPECT_EQ(Width("BrowseViewLeft"), browseLeft);
    EXPECT_EQ(Width("BrowseViewRight"), browseRight);
}

TEST_F(ModeViewTest, ShrinkingTheWindowNarrowsTheLeftPaneToKeepTheRightOne)
{
    MakeFrame();
    frame->resize(1200, 800);
    SetWidth("BrowseViewLeft", 900);
    Switch(5);
    EXPECT_EQ(LeftWidth(), 900);
    frame->resize(900, 700);
    Settle();
    const int viewWidth = frame->GetCurrentView()->width();
    EXPECT_EQ(LeftWidth(), viewWidth - QNModeView::RightPaneKeep);
    // A stored width that leaves the right pane too little is narrowed when the view opens.
    SetWidth("CheckViewLeft", 800);
    Switch(2);
    EXPECT_EQ(LeftWidth(), viewWidth - QNModeView::RightPaneKeep);
    // Wide enough: the stored width stays.
    Switch(5);
    SetWidth("CheckViewLeft", 600);
    Switch(2);
    EXPECT_EQ(LeftWidth(), 600);
}

TEST_F(ModeViewTest, PanesAreMadeInTheirOrderAndTheMainMenuHasNone)
{
    MakeFrame();
    EXPECT_EQ(frame->GetCurrentView()->Mode(), 1);
    EXPECT_EQ(frame->GetCurrentView()->GetSplitter(), nullptr);
    EXPECT_EQ(QNMainMenuView::PanelLeft(900, 300), 150);  // centre at a third of the width
    EXPECT_EQ(QNMainMenuView::PanelLeft(901, 301), 150);
    for (int mode : {2, 3, 4, 5}) {
        Switch(mode);
        QNModeView* view = frame->GetCurrentView();
        ASSERT_NE(view->GetSplitter(), nullptr);
        EXPECT_EQ(view->GetSplitter()->count(), 2);
        EXPECT_EQ(view->GetSplitter()->widget(0), view->GetPane(0));
        EXPECT_EQ(view->GetSplitter()->widget(1), view->GetPane(1));
        EXPECT_EQ(view->GetSplitter()->objectName().toStdString(), "id59648");
    }
}

TEST_F(ModeViewTest, NextPaneMovesTheFocusToTheOtherPane)
{
    MakeFrame();
    Switch(5);
    QNModeView* view = frame->GetCurrentView();
    auto* left = new QLineEdit(view->GetPane(0));
    auto* right = new QLineEdit(view->GetPane(1));
    left->show();
    right->show();
    left->setFocus();
    Settle();
    ASSERT_EQ(QApplication::focusWidget(), left);
    QTest::keyClick(frame.get(), Qt::Key_F6);
    EXPECT_EQ(QApplication::focusWidget(), right);
    // Back: the first widget of the left pane that takes the focus by keyboard (the browse
    // selection panel's own controls come before the one added here).
    QTest::keyClick(frame.get(), Qt::Key_F6, Qt::ShiftModifier);
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    EXPECT_TRUE(view->GetPane(0)->isAncestorOf(QApplication::focusWidget()));
}

TEST_F(ModeViewTest, CatalogueDoneAsksAndGoesBack)
{
    // The entry's blocks read the catalogue's groups.
    ASSERT_TRUE(Database::Connect());
    MakeFrame();
    Switch(5);
    Switch(3);
    ASSERT_TRUE(frame->QueryCommand(QNCommand::CatalogueDone).IsEnabled());

    answers = {QMessageBox::No};
    EXPECT_TRUE(frame->ExecuteCommand(QNCommand::CatalogueDone));
    Settle();
    ASSERT_EQ(prompts.size(), 1u);
    EXPECT_EQ(prompts[0], XercesLabelFile::Instance().GetLabel("UIDialogCatalogueConfirmDone"));
    EXPECT_EQ(frame->CurrentMode(), 3);

    answers = {QMessageBox::Yes};
    EXPECT_TRUE(frame->ExecuteCommand(QNCommand::CatalogueDone));
    Settle();
    EXPECT_EQ(frame->CurrentMode(), 5);
    // Done is the catalogue view's: elsewhere it is disabled.
    EXPECT_FALSE(frame->QueryCommand(QNCommand::CatalogueDone).IsEnabled());
}

// While a group tick is written in slices (its progress window handling events) every command
// is greyed and refused, and a mode switch and the window's close wait: both run once the tick
// has been written whole.
TEST_F(ModeViewTest, CommandsModeSwitchAndCloseWaitForASlicedTick)
{
    QNTest::RunSql(File("catalogue.db"),
                   "INSERT INTO QNImage (imageId, statusLabel, formatId, creationDate, cataloguingComplete) VALUES "
                   "(1, 1, 2, 20030501, 'N'), (2, 1, 2, 20030502, 'N'), (3, 1, 2, 20030503, 'N');"
                   "INSERT INTO QNGroup (groupId, name) VALUES (1, 'Alpha');");
    ASSERT_TRUE(Database::Connect());
    ImageManager::ResetInstance();
    MakeFrame();
    std::vector<Image*> selected;
    for (long id : {1L, 2L, 3L})
        selected.push_back(ImageManager::Instance().GetImageById(id));
    QNGroupBrowsePanel::SetSelectionSource([selected] { return selected; });
    const std::size_t previousSlice = QNGroupBrowsePanel::SetTickSlice(1);
    {
        QNGroupBrowsePanel panel;
        QListWidgetItem* alpha = nullptr;
        for (int row = 0; row < panel.List()->count(); ++row)
            if (QNGroupBrowsePanel::ItemGroup(panel.List()->item(row)))
                alpha = panel.List()->item(row);
        ASSERT_NE(alpha, nullptr);
        bool during = false;
        bool exitEnabled = true;
        bool exitRan = true;
        QTimer probe;
        probe.setInterval(0);
        QObject::connect(&probe, &QTimer::timeout, [&] {
            if (during || !QNGroupBrowsePanel::IsTickRunning())
                return;
            during = true;
            exitEnabled = frame->QueryCommand(QNCommand::Exit).IsEnabled();
            exitRan = frame->ExecuteCommand(QNCommand::Exit);
            frame->SetMode(5);
            frame->close();
            Settle();
            EXPECT_EQ(frame->CurrentMode(), 1);
            EXPECT_TRUE(frame->isVisible());
        });
        probe.start();
        alpha->setCheckState(Qt::Checked);
        probe.stop();
        ASSERT_TRUE(during);
        EXPECT_FALSE(exitEnabled);
        EXPECT_FALSE(exitRan);
        EXPECT_EQ(QNTest::RunSql(File("catalogue.db"), "SELECT imageId FROM QNGroupImageLink ORDER BY imageId;"),
                  "1\n2\n3");
        Settle();
        EXPECT_EQ(frame->CurrentMode(), 5);
        EXPECT_FALSE(frame->isVisible());
    }
    QNGroupBrowsePanel::SetTickSlice(previousSlice);
    QNGroupBrowsePanel::SetSelectionSource({});
}

TEST_F(ModeViewTest, BackupFromTheMainMenuReportsItsResult)
{
    MakeFrame();
    ASSERT_TRUE(Database::Connect());
    EXPECT_TRUE(frame->ExecuteCommand(QNCommand::Backup));
    ASSERT_EQ(prompts.size(), 1u);
    EXPECT_EQ(prompts[0], XercesLabelFile::Instance().GetLabel("UIDialogBackupSucceeded"));
    EXPECT_TRUE(std::filesystem::exists(File("backup1.db")));

    // A backup that cannot be written: the warning, with the reason.
    Database::Disconnect();
    XercesConfigurationFile::Instance().SetString("BackupPath1", File("no/such/folder/b1.db").string());
    ASSERT_TRUE(Database::Connect());
    prompts.clear();
    frame->ExecuteCommand(QNCommand::Backup);
    ASSERT_EQ(prompts.size(), 1u);
    EXPECT_EQ(prompts[0].rfind(XercesLabelFile::Instance().GetLabel("UIDialogBackupFailed"), 0), 0u);
    EXPECT_NE(prompts[0].find("no/such/folder"), std::string::npos) << prompts[0];

    // Backup belongs to the main menu view.
    Switch(2);
    EXPECT_FALSE(frame->QueryCommand(QNCommand::Backup).IsEnabled());
}

// The backup runs on a worker behind a modal progress window: the window thread goes on
// handling events (a timer fires, the main window repaints) while the copy takes its time.
TEST_F(ModeViewTest, BackupRunsOnAWorkerBehindAProgressWindow)
{
    MakeFrame();
    ASSERT_TRUE(Database::Connect());
    std::atomic<bool> working{false};
    std::atomic<bool> release{false};
    const std::thread::id windowThread = std::this_thread::get_id();
    std::thread::id workThread;
    const QNBackupCommand::Work previous = QNBackupCommand::SetWork([&] {
        workThread = std::this_thread::get_id();
        working = true;
        while (!release)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        Database::Backup();
    });
    bool progressShown = false;
    bool frameEnabled = true;
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        if (!working)
            return;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* progress = qobject_cast<QNProgressWnd*>(w))
                progressShown = progressShown || progress->isVisible();
        frameEnabled = frame->isEnabled();
        if (++ticks >= 5)
            release = true;
    });
    timer.start(10);
    EXPECT_TRUE(frame->ExecuteCommand(QNCommand::Backup));
    timer.stop();
    QNBackupCommand::SetWork(previous);
    EXPECT_NE(workThread, windowThread);
    EXPECT_GE(ticks, 5);
    EXPECT_TRUE(progressShown);
    EXPECT_FALSE(frameEnabled); // the modal window keeps the commands out meanwhile
    ASSERT_EQ(prompts.size(), 1u);
    EXPECT_EQ(prompts[0], XercesLabelFile::Instance().GetLabel("UIDialogBackupSucceeded"));
}

} // namespace
