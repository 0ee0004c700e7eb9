// The groups block over groups All (1), Some (2) and None (3): pictures 1 and 2 are in All,
// picture 1 is in Some, nobody is in None.

#include "BlocksFixture.h"

#include "model/records/Group.h"
#include "controls/ControlId.h"
#include "settings/QNGroupDialog.h"
#include "metadata/QNGroupsBlock.h"
#include "core/TimeSlice.h"
#include "commands/QNWriteHold.h"
#include "controls/QNProgressWnd.h"

#include <QApplication>
#include <QTimer>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

using QNBlocksTest::BlocksFixture;
using QNBlocksTest::Label;
using QNBlocksTest::WaitForAnswer;
using QNBlocksTest::WorkerFromTwo;

class GroupsBlockTest : public BlocksFixture {
protected:
    void SetUp() override
    {
        BlocksFixture::SetUp();
        Sql("INSERT INTO QNGroup (groupId, name) VALUES (1, 'All'), (2, 'Some'), (3, 'None');"
            "INSERT INTO QNImage (imageId, statusLabel) VALUES (1, 1), (2, 1);"
            "INSERT INTO QNGroupImageLink (groupId, imageId) VALUES (1, 1), (1, 2), (2, 1);");
    }

    void TearDown() override
    {
        QNGroupsBlock::SetDialogRunner({});
        BlocksFixture::TearDown();
    }

    // The rows of a group, "imageId" per line in order.
    std::string Members(long groupId) const
    {
        return Sql("SELECT imageId FROM QNGroupImageLink WHERE groupId = " + std::to_string(groupId) +
                   " ORDER BY imageId;");
    }

    static const QNGroupsBlock::GroupEntry& Entry(const QNGroupsBlock& block, size_t i)
    {
        return block.Entries().at(i);
    }
    static bool Ticked(const QNGroupsBlock& block, size_t i) { return Entry(block, i).checkBox->isChecked(); }
    static bool Mixed(const QNGroupsBlock& block, size_t i)
    {
        return Entry(block, i).conflictIcon->isVisibleTo(block.Window());
    }
    static void Click(QNGroupsBlock& block, size_t i) { Entry(block, i).checkBox->click(); }
};

TEST_F(GroupsBlockTest, TicksShowWhetherAllSomeOrNoneOfTheSelectionIsInAGroup)
{
    ConnectCatalogue();
    QNGroupsBlock block(host.get());
    Show(block, {Picture(1), Picture(2)});
    ASSERT_EQ(block.Entries().size(), 3u);
    EXPECT_EQ(Entry(block, 1).checkBox->text(), "Some");
    struct Case {
        size_t entry;
        bool ticked;
        bool mixed;
    };
    for (const Case& c : {Case{0, true, false}, Case{1, false, true}, Case{2, false, false}}) {
        EXPECT_EQ(Ticked(block, c.entry), c.ticked) << c.entry;
        EXPECT_EQ(Mixed(block, c.entry), c.mixed) << c.entry;
        EXPECT_EQ(block.HasTool(QNGroupsBlock::FirstGroupId + static_cast<int>(c.entry)), c.mixed) << c.entry;
    }
    EXPECT_EQ(block.ToolText(QNGroupsBlock::FirstGroupId + 1), Label("MetadataOptionValueNotSet"));
    EXPECT_EQ(block.GetFullHeight(), QNMetadataBlock::CollapsedHeight + 1 + 3 * 25 + 10);

    // One picture: its own groups.
    QNGroupsBlock single(host.get());
    Show(single, {Picture(2)});
    EXPECT_TRUE(Ticked(single, 0));
    EXPECT_FALSE(Ticked(single, 1));
    EXPECT_FALSE(Mixed(single, 1));
}

TEST_F(GroupsBlockTest, SaveWritesOnlyTheClickedGroups)
{
    ConnectCatalogue();
    QNGroupsBlock block(host.get());
    Show(block, {Picture(1), Picture(2)});
    EXPECT_TRUE(block.IsUnchanged());

    Click(block, 1);  // the mixed group, ticked now
    Click(block, 0);  // All, unticked now
    EXPECT_FALSE(Mixed(block, 1));
    EXPECT_FALSE(block.HasTool(QNGroupsBlock::FirstGroupId + 1));
    EXPECT_TRUE(block.SaveButton()->isEnabled());
    EXPECT_FALSE(block.IsUnchanged());
    host->received.clear();
    block.OnSaveButton();
    Deliver();
    EXPECT_EQ(Members(1), "");
    EXPECT_EQ(Members(2), "1\n2");
    EXPECT_EQ(Members(3), "");
    EXPECT_TRUE(block.IsUnchanged());
    EXPECT_FALSE(block.SaveButton()->isEnabled());
    EXPECT_EQ(host->Count(QNBlockEvent::BlockSaved), 1);
    EXPECT_TRUE(prompts.empty());
}

// A very large selection is saved in slices behind a progress window: the window thread
// handles its events between them, and every picture is saved in the end.
TEST_F(GroupsBlockTest, ALargeSelectionIsSavedInSlicesWithTheWindowAlive)
{
    ConnectCatalogue();
    const std::size_t previous = QNGroupsBlock::SetSaveSlice(1);
    QNGroupsBlock block(host.get());
    Show(block, {Picture(1), Picture(2)});
    Click(block, 2); // None, ticked for both
    bool handled = false;
    bool progressShown = false;
    QTimer::singleShot(0, [&] {
        handled = true;
        for (QWidget* w : QApplication::topLevelWidgets())
            progressShown = progressShown || (qobject_cast<QNProgressWnd*>(w) && w->isVisible());
    });
    block.OnSaveButton();
    QNGroupsBlock::SetSaveSlice(previous);
    EXPECT_TRUE(handled) << "the window thread was held for the whole save";
    EXPECT_TRUE(progressShown);
    Deliver();
    EXPECT_EQ(Members(3), "1\n2");
    EXPECT_TRUE(block.IsUnchanged());
    EXPECT_TRUE(prompts.empty());
}

// Slices are sized by time, not by count: once a save has shown that its pictures take longer
// than a slice's time, however few they are, the next goes in slices.
TEST_F(GroupsBlockTest, ASaveThatTakesLongerThanASliceGoesInSlices)
{
    ConnectCatalogue();
    const int previous = TimeSlice::SetMilliseconds(0);
    QNGroupsBlock block(host.get());
    Show(block, {Picture(1), Picture(2)});
    Click(block, 0); // All, unticked for both: saved first, in one slice
    Click(block, 2); // None, ticked for both: then one picture a slice
    int progressShown = 0;
    QTimer::singleShot(0, [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            progressShown += qobject_cast<QNProgressWnd*>(w) && w->isVisible() ? 1 : 0;
    });
    block.OnSaveButton();
    TimeSlice::SetMilliseconds(previous);
    EXPECT_EQ(progressShown, 1) << "the window thread was held for the whole save";
    Deliver();
    EXPECT_EQ(Members(1), "");
    EXPECT_EQ(Members(3), "1\n2");
    EXPECT_TRUE(block.IsUnchanged());
    EXPECT_TRUE(prompts.empty());
}

TEST_F(GroupsBlockTest, AnUntouchedMixedGroupKeepsEachPicturesMembershipAndTwoClicksTakeItAway)
{
    ConnectCatalogue();
    QNGroupsBlock block(host.get());
    Show(block, {Picture(1), Picture(2)});
    Click(block, 2);  // None, ticked
    block.SaveChanges();
    EXPECT_EQ(Members(2), "1");  // untouched
    EXPECT_EQ(Members(3), "1\n2");

    // Back to its loaded state still counts as changed: the unticked state is written.
    Click(block, 1);
    Click(block, 1);
    EXPECT_FALSE(block.IsUnchanged());
    block.SaveChanges();
    EXPECT_EQ(Members(2), "");

    // Revert after another click shows the memberships as they are now.
    Click(block, 0);
    host->received.clear();
    block.RevertChanges();
    Deliver();
    EXPECT_TRUE(Ticked(block, 0));
    EXPECT_FALSE(Ticked(block, 1));
    EXPECT_FALSE(Mixed(block, 1));
    EXPECT_TRUE(Ticked(block, 2));
    EXPECT_EQ(host->Count(QNBlockEvent::BlockReverted), 1);
}

// A link the catalogue refuses is reported and the boxes show what is stored.
TEST_F(GroupsBlockTest, AFailedLinkIsReportedAndTheStoredStateShown)
{
    ConnectCatalogue();
    Sql("CREATE TRIGGER refuseTwo BEFORE INSERT ON QNGroupImageLink WHEN NEW.imageId = 2 "
        "BEGIN SELECT RAISE(ABORT, 'refused'); END;");
    QNGroupsBlock block(host.get());
    Show(block, {Picture(1), Picture(2)});
    Click(block, 2);
    ASSERT_TRUE(Ticked(block, 2));
    block.OnSaveButton();
    ASSERT_EQ(prompts.size(), 1u);
    EXPECT_TRUE(prompts[0].startsWith(QStringLiteral("1 group memberships could not be written."))) << prompts[0].toStdString();
    EXPECT_EQ(Members(3), "1");
    EXPECT_FALSE(Ticked(block, 2));
    EXPECT_TRUE(Mixed(block, 2));
    EXPECT_TRUE(block.IsUnchanged());
}

// A picture the catalogue does not hold yet cannot be linked: reported, nothing shown for it.
TEST_F(GroupsBlockTest, AnUnstoredPictureCannotJoinAGroup)
{
    ConnectCatalogue();
    std::unique_ptr<Image> unstored(ImageManager::Instance().CreateImage());
    QNGroupsBlock block(host.get());
    Show(block, {unstored.get()});
    Click(block, 2);
    block.SaveChanges();
    EXPECT_EQ(prompts.size(), 1u);
    EXPECT_FALSE(Ticked(block, 2));
    EXPECT_EQ(Members(3), "");
}

TEST_F(GroupsBlockTest, ReadOnlyDisablesTheBoxesAndHidesAdd)
{
    ConnectCatalogue();
    QNGroupsBlock block(host.get());
    block.SetEditable(false);
    Show(block, {Picture(1)});
    for (const auto& entry : block.Entries()) {
        EXPECT_TRUE(entry.checkBox->isVisibleTo(block.Window()));
        EXPECT_FALSE(entry.checkBox->isEnabled());
    }
    EXPECT_FALSE(block.AddButton()->isVisibleTo(block.Window()));
    EXPECT_FALSE(block.SaveButton()->isVisibleTo(block.Window()));
    block.SetEditable(true);
    EXPECT_TRUE(Entry(block, 0).checkBox->isEnabled());
    EXPECT_TRUE(block.AddButton()->isVisibleTo(block.Window()));
}

TEST_F(GroupsBlockTest, AddStoresTheGroupAndGrowsTheBlock)
{
    Sql("DELETE FROM QNGroupImageLink; DELETE FROM QNGroup;");
    ConnectCatalogue();
    QNGroupsBlock block(host.get());
    Show(block, {Picture(1)});
    EXPECT_TRUE(block.Entries().empty());
    const int top = QNMetadataBlock::CollapsedHeight + 1;
    EXPECT_EQ(block.GetFullHeight(), top + 10);
    EXPECT_EQ(block.AddButton()->text(), Label("UIBlockAdd"));
    EXPECT_EQ(block.OnToolTipText(block.AddButton()), Label("UIToolTipGroupsAdd"));

    std::vector<QString> answers{QStringLiteral("   "), QStringLiteral(" Holidays")};
    QNGroupsBlock::SetDialogRunner([&answers](QNGroupDialog& dialog) {
        // Each answer is typed and OK pressed; the dialog's own checks decide.
        for (const QString& text : answers) {
            dialog.NameEdit()->setText(text);
            dialog.accept();
            if (dialog.result() == QDialog::Accepted)
                return true;
        }
        return false;
    });
    host->received.clear();
    ControlId::Find<QPushButton>(block.Window(), QNMetadataBlock::AddButtonId)->click();
    EXPECT_EQ(prompts.size(), 1u);  // the blank name was refused
    ASSERT_EQ(block.Entries().size(), 1u);
    EXPECT_EQ(Entry(block, 0).checkBox->text(), " Holidays");
    EXPECT_FALSE(Ticked(block, 0));
    EXPECT_TRUE(block.IsUnchanged());
    EXPECT_EQ(block.GetFullHeight(), top + 10 + 25);
    EXPECT_EQ(host->Count(QNBlockEvent::BlocksRelayout), 1);
    EXPECT_EQ(Sql("SELECT name FROM QNGroup;"), " Holidays");
    EXPECT_EQ(Sql("SELECT COUNT(*) FROM QNGroupImageLink;"), "0");

    // Cancel creates nothing.
    QNGroupsBlock::SetDialogRunner([](QNGroupDialog&) { return false; });
    block.OnAddGroup();
    EXPECT_EQ(block.Entries().size(), 1u);
    EXPECT_EQ(Sql("SELECT COUNT(*) FROM QNGroup;"), "1");
}

// A new group the catalogue refuses is reported and the dialog comes again with the typed name;
// while writes are held the Add button says so at once, without a dialog.
TEST_F(GroupsBlockTest, ARefusedNewGroupKeepsTheTypedName)
{
    Sql("DELETE FROM QNGroupImageLink; DELETE FROM QNGroup;");
    ConnectCatalogue();
    QNGroupsBlock block(host.get());
    Show(block, {Picture(1)});
    Sql("CREATE TRIGGER refuse BEFORE INSERT ON QNGroup BEGIN SELECT RAISE(ABORT, 'refused'); END;");
    std::vector<QString> seen;
    QNGroupsBlock::SetDialogRunner([&](QNGroupDialog& dialog) {
        seen.push_back(dialog.NameEdit()->text());
        if (seen.size() == 1)
            dialog.NameEdit()->setText(QStringLiteral("Holidays"));
        else
            Sql("DROP TRIGGER refuse;");
        dialog.accept();
        return dialog.result() == QDialog::Accepted;
    });
    block.OnAddGroup();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1], QStringLiteral("Holidays"));
    EXPECT_EQ(prompts.size(), 1u);
    ASSERT_EQ(block.Entries().size(), 1u);
    EXPECT_EQ(Sql("SELECT name FROM QNGroup;"), "Holidays");

    QNWriteHold::SetHeld(true);
    struct Release {
        ~Release() { QNWriteHold::SetHeld(false); }
    } release;
    seen.clear();
    prompts.clear();
    block.OnAddGroup();
    EXPECT_TRUE(seen.empty());
    EXPECT_EQ(prompts.size(), 1u);
    EXPECT_EQ(Sql("SELECT COUNT(*) FROM QNGroup;"), "1");
}

} // namespace

namespace {

// The memberships of a selection counted on the worker.
class GroupsBlockWorkerTest : public GroupsBlockTest {
protected:
    struct Shown {
        bool ticked;
        bool mixed;
    };
    // Each group's box as the block shows it, in the order All, Some, None.
    static void ExpectShown(const QNGroupsBlock& block, const std::vector<Shown>& shown, const char* when)
    {
        ASSERT_EQ(block.Entries().size(), shown.size()) << when;
        for (size_t i = 0; i < shown.size(); ++i) {
            EXPECT_EQ(Ticked(block, i), shown[i].ticked) << when << ", group " << i;
            EXPECT_EQ(Mixed(block, i), shown[i].mixed) << when << ", group " << i;
            EXPECT_EQ(block.HasTool(QNGroupsBlock::FirstGroupId + static_cast<int>(i)), shown[i].mixed)
                << when << ", group " << i;
        }
    }

    WorkerFromTwo worker;
};

TEST_F(GroupsBlockWorkerTest, TheAnswerShowsTheCountsAndUntilItComesTheLastOnesStay)
{
    Sql("INSERT INTO QNImage (imageId, statusLabel) VALUES (3, 1);");
    ConnectCatalogue();
    QNGroupsBlock block(host.get());
    Show(block, {Picture(1), Picture(2)});
    ASSERT_TRUE(WaitForAnswer(block));
    ExpectShown(block, {{true, false}, {false, true}, {false, false}}, "pictures 1 and 2");
    EXPECT_TRUE(block.IsUnchanged());

    // Another selection: the boxes keep what they showed until its answer is in.
    block.SetImages({Picture(1), Picture(3)});
    block.LoadMembership();
    EXPECT_TRUE(block.IsLoading());
    ExpectShown(block, {{true, false}, {false, true}, {false, false}}, "while pictures 1 and 3 are counted");
    ASSERT_TRUE(WaitForAnswer(block));
    ExpectShown(block, {{false, true}, {false, true}, {false, false}}, "pictures 1 and 3");
    EXPECT_TRUE(prompts.empty());
}

TEST_F(GroupsBlockWorkerTest, AnAnswerForAnOlderSelectionIsDropped)
{
    ConnectCatalogue();
    QNGroupsBlock block(host.get());
    Show(block, {Picture(2), Picture(2)});
    ASSERT_TRUE(WaitForAnswer(block));
    ExpectShown(block, {{true, false}, {false, false}, {false, false}}, "picture 2");

    // Counted for pictures 1 and 2, then the pictures change without a count of their own (the
    // block is not shown): the answer is not theirs.
    block.SetImages({Picture(1), Picture(2)});
    block.LoadMembership();
    block.SetImages({Picture(1), Picture(1)});
    ASSERT_TRUE(WaitForAnswer(block));
    ExpectShown(block, {{true, false}, {false, false}, {false, false}}, "after the dropped answer");

    // Two counts in a row: only the second one's answer shows.
    block.SetImages({Picture(1), Picture(2)});
    block.LoadMembership();
    block.SetImages({Picture(1), Picture(1)});
    block.LoadMembership();
    ASSERT_TRUE(WaitForAnswer(block));
    ExpectShown(block, {{true, false}, {true, false}, {false, false}}, "picture 1");
}

TEST_F(GroupsBlockWorkerTest, AClickWhileCountingIsSavedForThePicturesSelectedThenAndKeptByTheAnswer)
{
    Sql("INSERT INTO QNImage (imageId, statusLabel) VALUES (3, 1);");
    ConnectCatalogue();
    QNGroupsBlock block(host.get());
    Show(block, {Picture(1), Picture(2)});
    ASSERT_TRUE(WaitForAnswer(block));

    block.SetImages({Picture(2), Picture(3)});
    block.LoadMembership();
    ASSERT_TRUE(block.IsLoading());
    Click(block, 1);  // Some, mixed for the last selection: ticked now
    EXPECT_FALSE(block.IsUnchanged());
    block.SaveChanges();
    EXPECT_EQ(Members(1), "1\n2");
    EXPECT_EQ(Members(2), "1\n2\n3");
    EXPECT_EQ(Members(3), "");
    ASSERT_TRUE(WaitForAnswer(block));
    // The count may have read before the save: the tick the user set stays.
    ExpectShown(block, {{false, true}, {true, false}, {false, false}}, "pictures 2 and 3");
    EXPECT_TRUE(block.IsUnchanged());
    EXPECT_TRUE(prompts.empty());
}

} // namespace
