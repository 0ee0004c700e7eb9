// The explorer over the image tray: what the root says for each selection, which blocks the
// view shows, the save question and what reaches the catalogue, the read-only search mode.

#include "MetadataFixture.h"

#include "model/definitions/EnumerationOption.h"
#include "model/records/ImageRecord.h"
#include "core/TimeSlice.h"
#include "model/exceptions/QNException.h"
#include "text/LabelFormatter.h"
#include "metadata/QNExplorerHeaderBar.h"
#include "metadata/QNGeneralBlock.h"
#include "frame/QNMainFrame.h"
#include "frame/QNMetadataPanel.h"
#include "explorer/QNMetadataTree.h"
#include "tray/QNRefreshablePanel.h"
#include "metadata/QNMetadataView.h"

#include "controls/QNIconButton.h"
#include "controls/QNProgressWnd.h"
#include "system/QNPrompt.h"
#include "commands/QNWriteHold.h"

#include <QComboBox>
#include <QLabel>
#include <QStyle>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

#include <thread>

namespace QNMetadataTest {
namespace {

class ExplorerTest : public MetadataFixture {
protected:
    QNMetadataTree* Tree() { return explorer->GetTree(); }
    QNMetadataView* View() { return explorer->GetView(); }
    QNGeneralBlock* General() { return Tree()->GetGeneralBlock(); }

    // Chooses an option of the general block's combo as the user would.
    void Choose(int row, int index)
    {
        QComboBox* combo = General()->RowCombo(row);
        ASSERT_NE(combo, nullptr);
        combo->setCurrentIndex(index);
        emit combo->activated(index);
        Pump();
    }

    void TypeLatitude(const QString& text)
    {
        QLineEdit* edit = General()->RowEdit(QNGeneralBlock::RowLatitude);
        ASSERT_NE(edit, nullptr);
        edit->selectAll();
        QTest::keyClicks(edit, text);
        Pump();
    }
};

TEST_F(ExplorerTest, RootNamesTheSelection)
{
    FillAndConnect();
    MakeTray({1, 2, 3}, {});
    MakeExplorer();
    EXPECT_EQ(explorer.get(), QNMetadataExplorer::Instance());
    EXPECT_EQ(Tree()->RootItem()->text(0), QLabelText("UIExplorerNoSelection"));
    EXPECT_TRUE(View()->ShownBlocks().empty());

    Select({1});
    explorer->Refresh();
    EXPECT_EQ(Tree()->RootItem()->text(0), QStringLiteral("Image #2"));
    ASSERT_EQ(General()->GetRecords().size(), 1u);
    EXPECT_EQ(General()->GetRecords()[0], Picture(2)->GetRecord());
    EXPECT_FALSE(View()->ShownBlocks().empty());

    Select({0, 2});
    explorer->Refresh();
    EXPECT_EQ(Tree()->RootItem()->text(0), QLabelText("UIExplorerMultipleSelection"));
    EXPECT_EQ(General()->GetRecords().size(), 2u);
    EXPECT_EQ(Tree()->GetTechnicalBlock()->GetImages().size(), 2u);
}

// While the catalogue's check holds writes the blocks are read-only, editable again when the
// hold ends; a read-only explorer (Search) stays read-only.
TEST_F(ExplorerTest, TheBlocksAreReadOnlyWhileWritesAreHeld)
{
    FillAndConnect();
    MakeTray({1}, {0});
    QNWriteHold::SetHeld(true);
    MakeExplorer();
    explorer->SetEditable(true);
    Tree()->setCurrentItem(Tree()->GeneralItem());
    Pump();
    ASSERT_EQ(View()->ShownBlocks().size(), 1u);
    EXPECT_FALSE(View()->IsEditable());
    EXPECT_FALSE(General()->IsEditable());
    QNWriteHold::SetHeld(false);
    EXPECT_TRUE(View()->IsEditable());
    EXPECT_TRUE(General()->IsEditable());
    explorer->SetEditable(false);
    QNWriteHold::SetHeld(true);
    QNWriteHold::SetHeld(false);
    EXPECT_FALSE(General()->IsEditable());
}

TEST_F(ExplorerTest, WithoutSelectionATreeClickShowsNothing)
{
    FillAndConnect();
    MakeTray({1}, {});
    MakeExplorer();
    Tree()->setCurrentItem(Tree()->GeneralItem());
    Pump();
    EXPECT_TRUE(View()->ShownBlocks().empty());
}

TEST_F(ExplorerTest, TreeSelectionShowsTheItemsBlocks)
{
    FillAndConnect();
    MakeTray({1}, {0});
    MakeExplorer();
    Tree()->setCurrentItem(Tree()->GeneralItem());
    Pump();
    ASSERT_EQ(View()->ShownBlocks().size(), 1u);
    EXPECT_EQ(View()->ShownBlocks()[0], General());
    EXPECT_TRUE(General()->HasWindow());
}

TEST_F(ExplorerTest, NoTrayAndNoPanelsNeverCrash)
{
    FillAndConnect();
    MakeExplorer();
    EXPECT_EQ(Tree()->RootItem()->text(0), QLabelText("UIExplorerNoSelection"));
    explorer.reset();
    EXPECT_EQ(QNMetadataExplorer::Instance(), nullptr);
    EXPECT_EQ(QNMetadataTree::Instance(), nullptr);
    EXPECT_EQ(QNMetadataView::Instance(), nullptr);
}

TEST_F(ExplorerTest, ConflictingOptionChosenAndSavedReachesEveryPicture)
{
    FillAndConnect();
    MakeTray({1, 2, 3}, {0, 1, 2});
    MakeExplorer();
    Tree()->setCurrentItem(Tree()->GeneralItem());
    Pump();
    QComboBox* light = General()->RowCombo(QNGeneralBlock::RowLight);
    ASSERT_NE(light, nullptr);
    EXPECT_EQ(light->currentIndex(), -1);
    EXPECT_EQ(General()->RowText(QNGeneralBlock::RowLight)->text(), QLabelText("UIBlockElementMultipleValues"));
    EXPECT_TRUE(General()->RowText(QNGeneralBlock::RowLight)->font().italic());
    EXPECT_FALSE(General()->ConflictIcon(QNGeneralBlock::LightId)->isHidden());
    EXPECT_EQ(General()->ToolText(QNGeneralBlock::LightId), QLabelText("UIBlockFieldConflictingValues"));

    Choose(QNGeneralBlock::RowLight, light->findText(QLabelText("MetadataGeneralLightDay")));
    EXPECT_TRUE(General()->ConflictIcon(QNGeneralBlock::LightId)->isHidden());
    EXPECT_FALSE(explorer->IsUnchanged());
    EXPECT_TRUE(explorer->GetHeaderBar()->SaveAllButton()->isEnabled());

    General()->OnSaveButton();
    Pump();
    EXPECT_TRUE(explorer->IsUnchanged());
    EXPECT_FALSE(explorer->GetHeaderBar()->SaveAllButton()->isEnabled());
    // In memory and in the catalogue at once.
    EXPECT_EQ(Picture(3)->GetRecord()->GetLightLabel()->GetDBCode(), 1);
    EXPECT_EQ(Sql("SELECT lightLabel FROM QNImage WHERE imageId = 3"), "1");
    Select({0});
    explorer->Refresh();
    EXPECT_EQ(Sql("SELECT lightLabel FROM QNImage ORDER BY imageId"), "1\n1\n1");
    // The latitudes were not touched: each picture keeps its own.
    EXPECT_EQ(Sql("SELECT latitude FROM QNImage ORDER BY imageId"), "48.5\n48.5\n12.0");
}

struct SaveQuestionCase {
    QMessageBox::StandardButton answer;
    const char* stored;
};

class SaveQuestionTest : public ExplorerTest, public ::testing::WithParamInterface<SaveQuestionCase> {};

TEST_P(SaveQuestionTest, YesSavesNoReverts)
{
    answer = GetParam().answer;
    FillAndConnect();
    MakeTray({1, 2}, {0});
    MakeExplorer();
    TypeLatitude(QStringLiteral("30,25"));
    ASSERT_FALSE(explorer->IsUnchanged());
    prompts.clear();
    Select({1});
    RefreshAllPanels();
    ASSERT_EQ(prompts.size(), 1u);
    EXPECT_EQ(prompts[0], Label("UIExplorerConfirmSave"));
    EXPECT_EQ(Sql("SELECT latitude FROM QNImage WHERE imageId = 1"), GetParam().stored);
    EXPECT_EQ(Tree()->RootItem()->text(0), QStringLiteral("Image #2"));
}

INSTANTIATE_TEST_SUITE_P(Answers, SaveQuestionTest,
                         ::testing::Values(SaveQuestionCase{QMessageBox::Yes, "30.25"},
                                           SaveQuestionCase{QMessageBox::No, "48.5"}));

// A click on another picture with unsaved edits asks before the tray shows the new selection;
// Cancel (Escape) keeps the edit and the old selection, No then reverts and moves on.
TEST_F(ExplorerTest, CancelOnTheSelectionQuestionKeepsTheEditAndTheSelection)
{
    FillAndConnect();
    MakeTray({1, 2}, {0});
    tray->show();
    MakeExplorer();
    TypeLatitude(QStringLiteral("30,25"));
    ASSERT_FALSE(explorer->IsUnchanged());
    QPoint second(-1, -1);
    for (int y = 5; y < tray->viewport()->height() && second.x() < 0; y += 10)
        for (int x = 5; x < tray->viewport()->width(); x += 10)
            if (tray->TrayHitTest(x, y) == 1) {
                second = QPoint(x, y);
                break;
            }
    ASSERT_GE(second.x(), 0);

    std::vector<QMessageBox::StandardButtons> offered;
    QNPrompt::ScopedHandler cancel([&](const QNPrompt::Request& r) {
        prompts.push_back(r.text.toStdString());
        offered.push_back(r.buttons);
        // The tray still shows the old selection while the question is open.
        EXPECT_TRUE(tray->IsSelected(0));
        EXPECT_FALSE(tray->IsSelected(1));
        return QMessageBox::Cancel;
    });
    prompts.clear();
    QTest::mouseClick(tray->viewport(), Qt::LeftButton, Qt::NoModifier, second);
    Pump();
    ASSERT_EQ(prompts.size(), 1u);
    EXPECT_EQ(prompts[0], Label("UIExplorerConfirmSave"));
    EXPECT_TRUE(offered[0].testFlag(QMessageBox::Cancel));
    EXPECT_TRUE(tray->IsSelected(0));
    EXPECT_FALSE(tray->IsSelected(1));
    EXPECT_FALSE(explorer->IsUnchanged());
    EXPECT_EQ(Tree()->RootItem()->text(0), QStringLiteral("Image #1"));
    EXPECT_EQ(General()->RowEdit(QNGeneralBlock::RowLatitude)->text(), QStringLiteral("30,25"));

    // Select all asks the same way.
    tray->SelectAll(true);
    EXPECT_EQ(prompts.size(), 2u);
    EXPECT_FALSE(tray->IsSelected(1));
    EXPECT_FALSE(explorer->IsUnchanged());
}

TEST_F(ExplorerTest, NoOnTheSelectionQuestionRevertsAndShowsTheNewSelection)
{
    answer = QMessageBox::No;
    FillAndConnect();
    MakeTray({1, 2}, {0});
    tray->show();
    MakeExplorer();
    TypeLatitude(QStringLiteral("30,25"));
    prompts.clear();
    tray->SelectAll(true);
    Pump();
    ASSERT_EQ(prompts.size(), 1u);
    EXPECT_TRUE(tray->IsSelected(1));
    EXPECT_TRUE(explorer->IsUnchanged());
    EXPECT_EQ(Sql("SELECT latitude FROM QNImage WHERE imageId = 1"), "48.5");
}

TEST_F(ExplorerTest, AnsweringNoStillStoresEarlierBlockSaves)
{
    answer = QMessageBox::No;
    FillAndConnect();
    MakeTray({1, 2}, {0});
    MakeExplorer();
    Choose(QNGeneralBlock::RowLight, 3);
    General()->OnSaveButton();
    TypeLatitude(QStringLiteral("1"));
    Select({1});
    RefreshAllPanels();
    EXPECT_EQ(prompts.size(), 1u);
    EXPECT_EQ(Sql("SELECT lightLabel, latitude FROM QNImage WHERE imageId = 1"), "3|48.5");
}

TEST_F(ExplorerTest, DestroyedWithPendingEditsAsksAndSaves)
{
    FillAndConnect();
    MakeTray({1}, {0});
    MakeExplorer();
    TypeLatitude(QStringLiteral("7"));
    explorer.reset();
    ASSERT_EQ(prompts.size(), 1u);
    EXPECT_EQ(prompts[0], Label("UIExplorerConfirmSave"));
    EXPECT_EQ(Sql("SELECT latitude FROM QNImage WHERE imageId = 1"), "7.0");
}

// A picture whose store the catalogue refuses keeps its edits: it is told once per selection
// change, marked as not stored while it is shown, stored again at each later selection change
// and stored once the catalogue takes it.
TEST_F(ExplorerTest, RefusedSaveKeepsThePictureUnstoredUntilItIsStored)
{
    FillAndConnect();
    MakeTray({1, 2}, {0});
    MakeExplorer();
    Sql("CREATE TRIGGER Refuse BEFORE UPDATE ON QNImage WHEN OLD.imageId = 1 "
        "BEGIN SELECT RAISE(ABORT, 'refused'); END;");
    TypeLatitude(QStringLiteral("7"));
    prompts.clear();

    // Edits still in the block: the save question, then one report of the refusal.
    Select({1});
    RefreshAllPanels();
    ASSERT_EQ(prompts.size(), 2u);
    EXPECT_EQ(prompts[0], Label("UIExplorerConfirmSave"));
    EXPECT_NE(prompts[1].find("image #1"), std::string::npos) << prompts[1];
    EXPECT_EQ(explorer->GetUnstoredIds(), std::vector<long>{1});
    EXPECT_TRUE(Picture(1)->IsDirty());
    EXPECT_DOUBLE_EQ(Picture(1)->GetRecord()->GetLatitude(), 7.0);
    EXPECT_EQ(Sql("SELECT latitude FROM QNImage WHERE imageId = 1"), "48.5");
    EXPECT_EQ(Tree()->RootItem()->text(0), QStringLiteral("Image #2"));

    // Shown again: tried again, told again, and named as not stored.
    Pump();
    prompts.clear();
    Select({0});
    RefreshAllPanels();
    EXPECT_EQ(prompts.size(), 1u);
    EXPECT_EQ(Tree()->RootItem()->text(0),
              LabelFormatter::Format(QLabelText("UIExplorerImageNumberNotStored"), {QStringLiteral("1")}));
    Pump();
    Select({0, 1});
    RefreshAllPanels();
    EXPECT_EQ(Tree()->RootItem()->text(0), QLabelText("UIExplorerMultipleSelectionNotStored"));

    // The catalogue takes it at the next selection change, without a word.
    Sql("DROP TRIGGER Refuse;");
    Pump();
    prompts.clear();
    Select({1});
    RefreshAllPanels();
    EXPECT_TRUE(prompts.empty());
    EXPECT_TRUE(explorer->GetUnstoredIds().empty());
    EXPECT_FALSE(Picture(1)->IsDirty());
    EXPECT_EQ(Sql("SELECT latitude FROM QNImage WHERE imageId = 1"), "7.0");
    EXPECT_EQ(Tree()->RootItem()->text(0), QStringLiteral("Image #2"));
}

struct ExitCase {
    const char* name;
    QMessageBox::StandardButton answer;
    const char* stored;
};

void PrintTo(const ExitCase& c, std::ostream* os) { *os << c.name; }

class RefusedAtExitTest : public ExplorerTest, public ::testing::WithParamInterface<ExitCase> {};

// When the explorer goes, an unstored picture is asked about: Yes tries again (the catalogue
// takes it now), No gives the edits up knowingly.
TEST_P(RefusedAtExitTest, AskedWhetherToTryAgain)
{
    FillAndConnect();
    MakeTray({1, 2}, {0});
    MakeExplorer();
    Sql("CREATE TRIGGER Refuse BEFORE UPDATE ON QNImage WHEN OLD.imageId = 1 "
        "BEGIN SELECT RAISE(ABORT, 'refused'); END;");
    TypeLatitude(QStringLiteral("7"));
    General()->OnSaveButton();
    Select({1});
    RefreshAllPanels();
    ASSERT_EQ(explorer->GetUnstoredIds(), std::vector<long>{1});
    Pump();

    std::vector<std::string> asked;
    QNPrompt::ScopedHandler exitBoxes([this, &asked](const QNPrompt::Request& r) {
        asked.push_back(r.text.toStdString());
        if (r.buttons.testFlag(QMessageBox::Yes) && GetParam().answer == QMessageBox::Yes)
            Sql("DROP TRIGGER IF EXISTS Refuse;");
        return GetParam().answer;
    });
    explorer.reset();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_NE(asked[0].find("image #1"), std::string::npos) << asked[0];
    EXPECT_EQ(Sql("SELECT latitude FROM QNImage WHERE imageId = 1"), GetParam().stored);
}

INSTANTIATE_TEST_SUITE_P(Answers, RefusedAtExitTest,
                         ::testing::Values(ExitCase{"TryAgain", QMessageBox::Yes, "7.0"},
                                           ExitCase{"GiveUp", QMessageBox::No, "48.5"}),
                         [](const ::testing::TestParamInfo<ExitCase>& info) { return info.param.name; });

// Cancel (Escape) on the explorer's own save question keeps the edit: a tree item change puts
// the item back, a refresh of the same selection (an element added from the palette, a record
// made from a block) keeps the blocks, and a refresh after the selection changed (which the
// explorer cannot put back) saves the edit rather than dropping it.
struct CancelCase {
    const char* name;
    enum { TreeItem, SameSelection, OtherSelection } change;
};

void PrintTo(const CancelCase& c, std::ostream* os) { *os << c.name; }

class CancelTest : public ExplorerTest, public ::testing::WithParamInterface<CancelCase> {};

TEST_P(CancelTest, CancelKeepsTheEdit)
{
    answer = QMessageBox::Cancel;
    FillAndConnect();
    MakeTray({1, 2}, {0});
    MakeExplorer();
    Tree()->setCurrentItem(Tree()->GeneralItem());
    Pump();
    TypeLatitude(QStringLiteral("30,25"));
    ASSERT_FALSE(explorer->IsUnchanged());
    std::vector<QMessageBox::StandardButtons> offered;
    QNPrompt::ScopedHandler cancel([&](const QNPrompt::Request& r) {
        prompts.push_back(r.text.toStdString());
        offered.push_back(r.buttons);
        return QMessageBox::Cancel;
    });
    prompts.clear();
    switch (GetParam().change) {
    case CancelCase::TreeItem:
        Tree()->setCurrentItem(Tree()->TechnicalItem());
        break;
    case CancelCase::SameSelection:
        RefreshAllPanels();
        break;
    case CancelCase::OtherSelection:
        Select({1});
        RefreshAllPanels();
        break;
    }
    Pump();
    ASSERT_EQ(prompts.size(), 1u);
    EXPECT_EQ(prompts[0], Label("UIExplorerConfirmSave"));
    EXPECT_TRUE(offered[0].testFlag(QMessageBox::Cancel));
    if (GetParam().change == CancelCase::OtherSelection) {
        EXPECT_EQ(Sql("SELECT latitude FROM QNImage WHERE imageId = 1"), "30.25");
        EXPECT_EQ(Tree()->RootItem()->text(0), QStringLiteral("Image #2"));
        return;
    }
    EXPECT_FALSE(explorer->IsUnchanged());
    EXPECT_EQ(Tree()->currentItem(), Tree()->GeneralItem());
    ASSERT_EQ(View()->ShownBlocks(), std::vector<QNMetadataBlock*>{General()});
    EXPECT_EQ(General()->RowEdit(QNGeneralBlock::RowLatitude)->text(), QStringLiteral("30,25"));
    EXPECT_EQ(Sql("SELECT latitude FROM QNImage WHERE imageId = 1"), "48.5");
    // No second question comes with a later event of the same change.
    Pump();
    EXPECT_EQ(prompts.size(), 1u);
    // Saved later, the edit reaches the catalogue.
    General()->OnSaveButton();
    Pump();
    EXPECT_EQ(Sql("SELECT latitude FROM QNImage WHERE imageId = 1"), "30.25");
}

INSTANTIATE_TEST_SUITE_P(Changes, CancelTest,
                         ::testing::Values(CancelCase{"TreeItem", CancelCase::TreeItem},
                                           CancelCase{"SameSelection", CancelCase::SameSelection},
                                           CancelCase{"OtherSelection", CancelCase::OtherSelection}),
                         [](const ::testing::TestParamInfo<CancelCase>& info) { return info.param.name; });

class RefusedAtCloseTest : public ExplorerTest, public ::testing::WithParamInterface<ExitCase> {};

// Before the main window closes, an unstored picture is asked about with a way out that keeps
// it: Yes tries again, No gives the edits up (and the explorer does not ask again when it goes),
// Cancel keeps the program open with the edit kept and marked as not stored.
TEST_P(RefusedAtCloseTest, AskedWithAWayToStayOpen)
{
    FillAndConnect();
    MakeTray({1, 2}, {0});
    MakeExplorer();
    Sql("CREATE TRIGGER Refuse BEFORE UPDATE ON QNImage WHEN OLD.imageId = 1 "
        "BEGIN SELECT RAISE(ABORT, 'refused'); END;");
    TypeLatitude(QStringLiteral("7"));
    General()->OnSaveButton();
    Pump();
    ASSERT_EQ(explorer->GetUnstoredIds(), std::vector<long>{1});

    std::vector<std::string> asked;
    std::vector<QMessageBox::StandardButtons> offered;
    QNPrompt::ScopedHandler closeBoxes([&](const QNPrompt::Request& r) {
        asked.push_back(r.text.toStdString());
        offered.push_back(r.buttons);
        if (GetParam().answer == QMessageBox::Yes)
            Sql("DROP TRIGGER IF EXISTS Refuse;");
        return GetParam().answer;
    });
    const bool close = explorer->StoreBeforeClose();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_NE(asked[0].find("image #1"), std::string::npos) << asked[0];
    EXPECT_TRUE(offered[0].testFlag(QMessageBox::Cancel));
    EXPECT_EQ(close, GetParam().answer != QMessageBox::Cancel);
    EXPECT_EQ(Sql("SELECT latitude FROM QNImage WHERE imageId = 1"), GetParam().stored);
    if (GetParam().answer == QMessageBox::Cancel) {
        EXPECT_EQ(explorer->GetUnstoredIds(), std::vector<long>{1});
        EXPECT_TRUE(Picture(1)->IsDirty());
        EXPECT_EQ(Tree()->RootItem()->text(0),
                  LabelFormatter::Format(QLabelText("UIExplorerImageNumberNotStored"), {QStringLiteral("1")}));
        // Once the catalogue takes it, the next close stores it without a word.
        Sql("DROP TRIGGER Refuse;");
        asked.clear();
        EXPECT_TRUE(explorer->StoreBeforeClose());
        EXPECT_TRUE(asked.empty());
        EXPECT_EQ(Sql("SELECT latitude FROM QNImage WHERE imageId = 1"), "7.0");
        return;
    }
    // Settled at close: the explorer going asks nothing more.
    asked.clear();
    explorer.reset();
    EXPECT_TRUE(asked.empty());
}

INSTANTIATE_TEST_SUITE_P(Answers, RefusedAtCloseTest,
                         ::testing::Values(ExitCase{"TryAgain", QMessageBox::Yes, "7.0"},
                                           ExitCase{"GiveUp", QMessageBox::No, "48.5"},
                                           ExitCase{"StayOpen", QMessageBox::Cancel, "48.5"}),
                         [](const ::testing::TestParamInfo<ExitCase>& info) { return info.param.name; });

// The main window's close asks the same: Cancel keeps the window open, No closes it.
TEST_F(ExplorerTest, ClosingTheMainWindowWithARefusedPictureCanStayOpen)
{
    FillAndConnect();
    auto frame = std::make_unique<QNMainFrame>();
    frame->show();
    Pump();
    MakeTray({1, 2}, {0});
    MakeExplorer();
    ASSERT_EQ(QNMetadataExplorer::Instance(), explorer.get());
    Sql("CREATE TRIGGER Refuse BEFORE UPDATE ON QNImage WHEN OLD.imageId = 1 "
        "BEGIN SELECT RAISE(ABORT, 'refused'); END;");
    TypeLatitude(QStringLiteral("7"));
    General()->OnSaveButton();
    Pump();
    ASSERT_EQ(explorer->GetUnstoredIds(), std::vector<long>{1});
    QMessageBox::StandardButton reply = QMessageBox::Cancel;
    std::vector<std::string> asked;
    QNPrompt::ScopedHandler closeBoxes([&](const QNPrompt::Request& r) {
        asked.push_back(r.text.toStdString());
        return reply;
    });
    frame->close();
    Pump();
    EXPECT_EQ(asked.size(), 1u);
    EXPECT_TRUE(frame->isVisible());
    EXPECT_EQ(explorer->GetUnstoredIds(), std::vector<long>{1});
    reply = QMessageBox::No;
    frame->close();
    Pump();
    EXPECT_EQ(asked.size(), 2u);
    EXPECT_FALSE(frame->isVisible());
    explorer.reset();
    tray.reset();
    frame.reset();
    EXPECT_EQ(asked.size(), 2u);
}

// A very large store goes in slices behind a progress window: the window thread handles its
// events between them (a refresh asked for meanwhile waits), a refused picture leaves the
// others of its slice and of the other slices stored, and every other picture is stored.
TEST_F(ExplorerTest, ALargeStoreGoesInSlicesWithTheWindowAlive)
{
    FillAndConnect();
    MakeTray({1, 2, 3}, {0, 1, 2});
    MakeExplorer();
    Tree()->setCurrentItem(Tree()->GeneralItem());
    Pump();
    Sql("CREATE TRIGGER Refuse BEFORE UPDATE ON QNImage WHEN OLD.imageId = 2 "
        "BEGIN SELECT RAISE(ABORT, 'refused'); END;");
    Choose(QNGeneralBlock::RowLight, 3);
    const std::size_t previous = QNMetadataExplorer::SetStoreSlice(1);
    bool handled = false;
    bool progressShown = false;
    bool blocksKept = false;
    QTimer::singleShot(0, [&] {
        handled = true;
        for (QWidget* w : QApplication::topLevelWidgets())
            progressShown = progressShown || (qobject_cast<QNProgressWnd*>(w) && w->isVisible());
        // A refresh asked for while the store runs does not take the blocks away under it.
        RefreshAllPanels();
        blocksKept = View()->ShownBlocks() == std::vector<QNMetadataBlock*>{General()};
    });
    General()->OnSaveButton();
    explorer->Refresh();
    QNMetadataExplorer::SetStoreSlice(previous);
    EXPECT_TRUE(handled) << "the window thread was held for the whole store";
    EXPECT_TRUE(progressShown);
    EXPECT_TRUE(blocksKept);
    Pump();
    EXPECT_EQ(Sql("SELECT lightLabel FROM QNImage ORDER BY imageId"), "3\n1\n3");
    EXPECT_EQ(explorer->GetUnstoredIds(), std::vector<long>{2});
    EXPECT_FALSE(Picture(1)->IsDirty());
    EXPECT_TRUE(Picture(2)->IsDirty());
    Sql("DROP TRIGGER Refuse;");
}

// The slices are cut by time, not by count: pictures that take longer than a slice's time
// go in several slices, with the window alive between them, however few they are.
TEST_F(ExplorerTest, AStoreThatTakesLongerThanASliceGoesInSlices)
{
    FillAndConnect();
    MakeTray({1, 2, 3}, {0, 1, 2});
    MakeExplorer();
    Tree()->setCurrentItem(Tree()->GeneralItem());
    Pump();
    Choose(QNGeneralBlock::RowLight, 3);
    const int previous = TimeSlice::SetMilliseconds(0);
    bool handled = false;
    bool progressShown = false;
    QTimer::singleShot(0, [&] {
        handled = true;
        for (QWidget* w : QApplication::topLevelWidgets())
            progressShown = progressShown || (qobject_cast<QNProgressWnd*>(w) && w->isVisible());
    });
    General()->OnSaveButton();
    explorer->Refresh();
    TimeSlice::SetMilliseconds(previous);
    EXPECT_TRUE(handled) << "the window thread was held for the whole store";
    EXPECT_TRUE(progressShown);
    Pump();
    EXPECT_EQ(Sql("SELECT lightLabel FROM QNImage ORDER BY imageId"), "3\n3\n3");
    EXPECT_TRUE(explorer->GetUnstoredIds().empty());

    // Within a slice's time the same store needs no progress window.
    Choose(QNGeneralBlock::RowLight, 2);
    progressShown = false;
    QTimer::singleShot(0, [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            progressShown = progressShown || (qobject_cast<QNProgressWnd*>(w) && w->isVisible());
    });
    General()->OnSaveButton();
    explorer->Refresh();
    Pump();
    EXPECT_FALSE(progressShown);
    EXPECT_EQ(Sql("SELECT lightLabel FROM QNImage ORDER BY imageId"), "2\n2\n2");
}

// A delete the catalogue refuses leaves the picture selectable, shown as the catalogue has it.
TEST_F(ExplorerTest, RefusedDeleteLeavesThePictureShownAsStored)
{
    FillAndConnect();
    MakeTray({1, 2}, {1});
    MakeExplorer();
    Sql("CREATE TRIGGER Refuse BEFORE DELETE ON QNImage BEGIN SELECT RAISE(ABORT, 'refused'); END;");
    EXPECT_THROW(ImageManager::Instance().DeleteImage(1, false), QN::QNException);
    Select({0});
    explorer->Refresh();
    Pump();
    ASSERT_EQ(explorer->GetImages(), std::vector<Image*>{Picture(1)});
    ASSERT_EQ(General()->GetRecords(), std::vector<ImageRecord*>{Picture(1)->GetRecord()});
    Tree()->setCurrentItem(Tree()->GeneralItem());
    Pump();
    EXPECT_EQ(General()->RowEdit(QNGeneralBlock::RowLatitude)->text(), QStringLiteral("48.5"));
    EXPECT_EQ(Sql("SELECT COUNT(*) FROM QNImage WHERE imageId = 1"), "1");
}

TEST_F(ExplorerTest, HeaderSaveAllWritesEveryShownBlock)
{
    FillAndConnect();
    MakeTray({1}, {0});
    MakeExplorer();
    TypeLatitude(QStringLiteral("-3.5e1"));
    explorer->GetHeaderBar()->OnSaveAll();
    EXPECT_TRUE(explorer->IsUnchanged());
    EXPECT_DOUBLE_EQ(Picture(1)->GetRecord()->GetLatitude(), -35.0);
    EXPECT_FALSE(explorer->GetHeaderBar()->RevertAllButton()->isEnabled());
}

// What a block's Save or the header's save all turned grey is in the catalogue at once, not
// at the next selection change: a kill right after it loses nothing.
TEST_F(ExplorerTest, SaveAndSaveAllStoreThePicturesAtOnce)
{
    FillAndConnect();
    MakeTray({1, 2}, {0, 1});
    MakeExplorer();
    TypeLatitude(QStringLiteral("7"));
    General()->OnSaveButton();
    Pump();
    EXPECT_TRUE(prompts.empty());
    EXPECT_EQ(Sql("SELECT latitude FROM QNImage WHERE imageId IN (1, 2) ORDER BY imageId"), "7.0\n7.0");
    EXPECT_FALSE(Picture(1)->IsDirty());

    TypeLatitude(QStringLiteral("8"));
    explorer->GetHeaderBar()->OnSaveAll();
    Pump();
    EXPECT_EQ(Sql("SELECT latitude FROM QNImage WHERE imageId IN (1, 2) ORDER BY imageId"), "8.0\n8.0");
    EXPECT_TRUE(explorer->GetUnstoredIds().empty());
}

// One refused picture of a saved selection is told and kept unstored; the others are stored.
TEST_F(ExplorerTest, ARefusedPictureOfASaveLeavesTheOthersStored)
{
    FillAndConnect();
    MakeTray({1, 2}, {0, 1});
    MakeExplorer();
    Sql("CREATE TRIGGER Refuse BEFORE UPDATE ON QNImage WHEN OLD.imageId = 1 "
        "BEGIN SELECT RAISE(ABORT, 'refused'); END;");
    TypeLatitude(QStringLiteral("7"));
    General()->OnSaveButton();
    Pump();
    ASSERT_EQ(prompts.size(), 1u);
    EXPECT_NE(prompts[0].find("image #1"), std::string::npos) << prompts[0];
    EXPECT_EQ(explorer->GetUnstoredIds(), std::vector<long>{1});
    EXPECT_EQ(Sql("SELECT latitude FROM QNImage WHERE imageId IN (1, 2) ORDER BY imageId"), "48.5\n7.0");
    // The explorer's end stores it.
    Sql("DROP TRIGGER Refuse;");
}

TEST_F(ExplorerTest, SearchModeIsReadOnly)
{
    FillAndConnect();
    MakeTray({1}, {0});
    MakeExplorer(false);
    EXPECT_FALSE(Tree()->IsEditable());
    EXPECT_TRUE(General()->HasWindow());
    EXPECT_TRUE(General()->RowControl(QNGeneralBlock::RowLight)->isHidden());
    EXPECT_FALSE(General()->RowText(QNGeneralBlock::RowLight)->isHidden());
    EXPECT_EQ(General()->RowText(QNGeneralBlock::RowLatitude)->text(), QStringLiteral("48.5"));
    EXPECT_TRUE(General()->SaveButton()->isHidden());
    // The tree offers no adding while read-only.
    EXPECT_TRUE(Tree()->MenuEntriesFor(Tree()->ElementsItem()).empty());
    EXPECT_TRUE(Tree()->MenuEntriesFor(Tree()->UsageItem()).empty());
}

TEST_F(ExplorerTest, RefreshFromAnotherThreadRunsOnTheWindowThread)
{
    FillAndConnect();
    MakeTray({1, 2}, {});
    MakeExplorer();
    Select({0});
    std::thread worker([this] { explorer->Refresh(); });
    worker.join();
    EXPECT_EQ(Tree()->RootItem()->text(0), QLabelText("UIExplorerNoSelection"));
    Pump();
    EXPECT_EQ(Tree()->RootItem()->text(0), QStringLiteral("Image #1"));
}

TEST_F(ExplorerTest, PanelHoldsTheExplorer)
{
    FillAndConnect();
    QNMetadataPanel panel;
    EXPECT_NE(QNMetadataExplorer::Instance(), nullptr);
    EXPECT_EQ(panel.GetExplorer(), QNMetadataExplorer::Instance());
}

TEST_F(ExplorerTest, HeaderButtonsStandFurtherRightWithoutScrollBar)
{
    FillAndConnect();
    MakeTray({1}, {});
    MakeExplorer();
    QNExplorerHeaderBar* bar = explorer->GetHeaderBar();
    const int a = Tree()->width() + 425;
    bar->resize(a - 40, QNExplorerHeaderBar::Height);
    ASSERT_FALSE(View()->IsScrollBarShown());
    bar->PlaceButtons();
    const int extent = bar->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    EXPECT_EQ(bar->SaveAllButton()->x(), std::min(a - 40 + extent, a) - 77);
    EXPECT_EQ(bar->RevertAllButton()->x(), std::min(a - 40 + extent, a) - 50);
}

} // namespace
} // namespace QNMetadataTest
