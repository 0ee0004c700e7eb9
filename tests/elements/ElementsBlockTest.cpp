// The elements list block: its status line for the selection, Add for one picture (the new
// element's block right under the block and first in the tree) and for several pictures
// (one element each, no block), the read-only state, the resize, and the tree's Add entry.

#include "ElementsFixture.h"

#include "model/elements/CommentElement.h"
#include "model/elements/EventElement.h"
#include "model/elements/OtherElement.h"
#include "model/elements/PersonElement.h"
#include "elements/QNElementsBlock.h"
#include "metadata/QNGenericBlock.h"
#include "explorer/QNMetadataTree.h"
#include "metadata/QNMetadataView.h"
#include "tray/QNRefreshablePanel.h"
#include "elements/QNMultiLanguageElementBlock.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>

namespace QNElementsTest {
namespace {

// Stands for the element blocks: a generic block captioned with the element's text.
QNMetadataBlock* MakeStandIn(QN::Element* element, Image*, QNElementsBlock*)
{
    return new QNGenericBlock(QString::fromStdString(element->GetDisplayText()));
}

class ElementsBlockTest : public ElementsFixture {
protected:
    void SetUp() override
    {
        // The base fixture is set up first. The factory is shared by all list blocks, so the one
        // in use is kept for TearDown.
        ElementsFixture::SetUp();
        m_previousFactory = QNElementsBlock::SetElementBlockFactory(&MakeStandIn);
    }
    void TearDown() override
    {
        ElementsFixture::TearDown();
        QNElementsBlock::SetElementBlockFactory(m_previousFactory);
    }

    // Looks the block up through the tree at each call, so no pointer is held across a refresh. It
    // is null if the tree has no such block.
    QNElementsBlock* Block() { return dynamic_cast<QNElementsBlock*>(explorer->GetTree()->GetElementsBlock()); }
    std::string Status() { return Block()->StatusStatic()->text().toStdString(); }

    // The dialog is answered with a kind and a seen text (or cancelled).
    void Answer(int kind, const QString& seen, bool ok = true)
    {
        // The values are captured by copy, because the runner is called long after Answer has
        // returned. It works the dialog's controls directly and starts no event loop, so nothing
        // waits for a user.
        QNAddElementDialog::SetRunner([kind, seen, ok](QNAddElementDialog& dialog) {
            dialog.show();
            // The kind is a number from 0 in the order person, event, location, other, comment: 0
            // gives a person, 1 an event and 4 a comment.
            dialog.KindRadio(kind)->click();
            dialog.SeenEdit()->setPlainText(seen);
            if (!ok)
                return false;
            dialog.accept();
            // The result is asked for instead of returning true, so a dialog that refuses to close
            // counts as cancelled.
            return dialog.result() == QDialog::Accepted;
        });
    }

private:
    QNElementsBlock::ElementBlockFactory m_previousFactory = nullptr;
};

TEST_F(ElementsBlockTest, OnePictureGetsItsBlockFirst)
{
    // The picture has an element already, so the new one must go before it.
    EventElement party;
    party.AddLanguage(Language("en"));
    party.SetSeen(Language("en"), "Party");
    // The first list holds the image ids, the second the selected positions counted from 0.
    // Position 0 is therefore picture 1.
    MakeTray({1, 2, 3}, {0});
    // Added before the explorer is made, so the tree starts with one element item.
    Picture(1)->AddOrUpdateEventElement(party, nullptr);
    MakeExplorer();
    QNMetadataTree* tree = explorer->GetTree();
    QNMetadataView* view = explorer->GetView();
    ASSERT_NE(Block(), nullptr);
    ASSERT_TRUE(Block()->HasWindow());
    EXPECT_EQ(Status(), Label("UIBlockImageHasElements"));
    ASSERT_EQ(tree->ElementsItem()->childCount(), 1);

    Answer(0, "Ann");
    Block()->AddButton()->click();
    Pump();
    ASSERT_EQ(Picture(1)->GetPersonElements().size(), 1u);
    // Add stores the new element at once; the test never saves the picture itself.
    EXPECT_TRUE(Picture(1)->GetPersonElements().front()->IsStored());
    EXPECT_EQ(StoredRows("QNPersonElement", "seen = 'Ann'"), 1);
    ASSERT_EQ(tree->ElementsItem()->childCount(), 2);
    EXPECT_EQ(tree->ElementsItem()->child(0)->text(0).toStdString(), "Ann");
    QNMetadataBlock* added = QNMetadataTree::BlockOf(tree->ElementsItem()->child(0));
    // The position in the view is checked apart from the tree, as the two keep their own order.
    // The block must come directly below the list block, and it must be the very one that hangs on
    // the new tree item.
    const int at = view->IndexOfBlock(Block());
    ASSERT_LT(at + 1, static_cast<int>(view->ShownBlocks().size()));
    EXPECT_EQ(view->ShownBlocks()[at + 1], added);
    EXPECT_TRUE(added->HasWindow());
    EXPECT_TRUE(prompts.empty());
}

TEST_F(ElementsBlockTest, StatusLineFollowsTheSelection)
{
    MakeTray({1, 2, 3}, {});
    MakeExplorer();
    // The elements item is made current while nothing is selected, so its block can appear once a
    // picture is.
    explorer->GetTree()->setCurrentItem(explorer->GetTree()->ElementsItem());
    Pump();
    // No selection shows no blocks; select one picture without elements.
    Select({1});
    explorer->Refresh();
    Pump();
    ASSERT_TRUE(Block()->HasWindow());
    EXPECT_EQ(Status(), Label("UIBlockImageDoesNotHaveElements"));
    Answer(3, "Tree");
    // Add is expected to renew the status line by itself, so UpdateCaption is not called here.
    Block()->OnAddElement();
    EXPECT_EQ(Status(), Label("UIBlockImageHasElements"));
    Select({0, 1});
    // The selection has changed without a refresh of the explorer, so the status is brought up to
    // date by hand.
    Block()->UpdateCaption();
    EXPECT_EQ(Status(), Label("UIBlockElementMultipleSelection"));
    Select({});
    Block()->UpdateCaption();
    EXPECT_EQ(Status(), "");
}

TEST_F(ElementsBlockTest, SeveralPicturesEachGetTheirOwnElement)
{
    MakeTray({1, 2, 3}, {0, 1, 2});
    MakeExplorer();
    EXPECT_EQ(Status(), Label("UIBlockElementMultipleSelection"));
    // The number of blocks before Add, to show afterwards that none was inserted.
    const size_t shown = explorer->GetView()->ShownBlocks().size();
    Answer(1, "Concert");
    Block()->AddButton()->click();
    Pump();
    for (long id : {1, 2, 3})
        ASSERT_EQ(Picture(id)->GetEventElements().size(), 1u) << id;
    // Each picture needs an element object of its own. A shared one would carry a later edit over
    // to the other pictures.
    EXPECT_NE(Picture(1)->GetEventElements().front(), Picture(2)->GetEventElements().front());
    EXPECT_EQ(StoredRows("QNEventElement", "seen = 'Concert'"), 3);
    // Three rows alone could all belong to one picture; three different image ids rule that out.
    EXPECT_EQ(Sql("SELECT COUNT(DISTINCT imageId) FROM QNElement;"), "3");
    EXPECT_EQ(explorer->GetTree()->ElementsItem()->childCount(), 0);
    EXPECT_EQ(explorer->GetView()->ShownBlocks().size(), shown);
    EXPECT_EQ(Status(), Label("UIBlockElementMultipleSelection"));
}

TEST_F(ElementsBlockTest, CancelAddsNothing)
{
    MakeTray({1, 2, 3}, {0});
    MakeExplorer();
    // The kind and the text are filled in before the dialog is cancelled, so there is real input
    // to be dropped.
    Answer(0, "Ann", false);
    Block()->AddButton()->click();
    EXPECT_TRUE(Picture(1)->GetAllElements().empty());
    EXPECT_EQ(StoredRows("QNElement"), 0);
    EXPECT_EQ(explorer->GetTree()->ElementsItem()->childCount(), 0);
}

TEST_F(ElementsBlockTest, ReadOnlyHidesAddAndResizeMovesIt)
{
    MakeTray({1, 2, 3}, {0});
    // False makes the explorer read-only.
    MakeExplorer(false);
    ASSERT_TRUE(Block()->HasWindow());
    EXPECT_FALSE(Block()->AddButton()->isVisible());
    EXPECT_TRUE(Block()->StatusStatic()->isVisible());
    EXPECT_EQ(Status(), Label("UIBlockImageDoesNotHaveElements"));

    // The block takes the whole width; Add keeps 10 pixels from the right edge.
    Block()->OnSize(600, 80);
    EXPECT_EQ(Block()->GetWidth(), 600);
    // Add is hidden but still moved, so it is in the right place should it be shown. With a width
    // of 600 its right edge is at 590.
    EXPECT_EQ(Block()->AddButton()->x(), 600 - 10 - Block()->AddButton()->width());
    // The status text keeps 10 pixels on both sides: 600 - 20 = 580.
    EXPECT_EQ(Block()->StatusStatic()->width(), 580);
    EXPECT_EQ(Block()->StatusStatic()->x(), 10);
}

TEST_F(ElementsBlockTest, TreeMenuAddRunsTheBlocksAdd)
{
    MakeTray({1, 2, 3}, {1});
    MakeExplorer();
    Answer(4, "Nice light");
    // Runs the command directly, without opening the menu. Position 1 is selected, so the comment
    // goes to picture 2.
    explorer->GetTree()->RunMenuCommand(QNMetadataTree::AddElementCommand);
    ASSERT_EQ(Picture(2)->GetCommentElements().size(), 1u);
    EXPECT_EQ(Picture(2)->GetCommentElements().front()->GetCommentText(Language("en")), "Nice light");
    EXPECT_EQ(explorer->GetTree()->ElementsItem()->childCount(), 1);
}

TEST_F(ElementsBlockTest, RefreshHangsTheElementsOfOnePicture)
{
    // Kinds in the order person, event, location, other, comment; inactive kinds left out.
    MakeTray({1, 2, 3}, {0});
    Image* picture = Picture(1);
    CommentElement comment;
    comment.AddLanguage(Language("en"));
    comment.SetCommentText(Language("en"), "C");
    OtherElement other;
    other.AddLanguage(Language("en"));
    other.SetSeen(Language("en"), "O");
    PersonElement person;
    person.AddLanguage(Language("en"));
    person.SetSeen(Language("en"), "P");
    // The elements are added in the reverse of the expected order, so the tree cannot pass by just
    // keeping the order in which they came.
    picture->AddOrUpdateCommentElement(comment, nullptr);
    picture->AddOrUpdateOtherElement(other, nullptr);
    picture->AddOrUpdatePersonElement(person, nullptr);
    // Switched off before the explorer is made. The picture keeps all three elements, and only the
    // tree leaves one out.
    SetCategoriesActive({"Other"}, false);
    MakeExplorer();
    QTreeWidgetItem* elements = explorer->GetTree()->ElementsItem();
    ASSERT_EQ(elements->childCount(), 2);
    EXPECT_EQ(elements->child(0)->text(0).toStdString(), "P");
    EXPECT_EQ(elements->child(1)->text(0).toStdString(), "C");
    // Several pictures: no element items.
    Select({0, 1});
    explorer->Refresh();
    // The elements item itself survives the refresh and only its children go, so the pointer from
    // above is still good.
    EXPECT_EQ(elements->childCount(), 0);
}

// The catalogue refuses the element of one picture: no picture keeps the new element, in memory
// or in the catalogue, and a later save of the pictures stores none.
struct RefusedAddCase {
    // Also used as the name of the test, so it must be unique and contain only letters, digits and
    // underscores.
    const char* name;
    // Tray positions from 0, unlike refused, which is an image id from 1. Position 1 is picture 2.
    std::vector<int> selected;
    long refused;
};

// GoogleTest finds this by its name and argument type, and prints the case name instead of the raw
// bytes.
void PrintTo(const RefusedAddCase& c, std::ostream* os) { *os << c.name; }

class RefusedAddTest : public ElementsBlockTest, public ::testing::WithParamInterface<RefusedAddCase> {};

TEST_P(RefusedAddTest, NoPictureKeepsTheElement)
{
    const RefusedAddCase& c = GetParam();
    MakeTray({1, 2, 3}, c.selected);
    MakeExplorer();
    // The trigger fails the insert for one picture only. ABORT undoes just that statement, so rows
    // already written for other pictures disappear only if Add takes them back itself.
    Sql("CREATE TRIGGER Refuse BEFORE INSERT ON QNElement WHEN NEW.imageId = " + std::to_string(c.refused) +
        " BEGIN SELECT RAISE(ABORT, 'refused'); END;");
    Answer(1, "Concert");
    Block()->OnAddElement();
    // One message for the whole Add, however many pictures were selected.
    EXPECT_EQ(prompts.size(), 1u);
    for (long id : {1, 2, 3}) {
        EXPECT_TRUE(Picture(id)->GetAllElements().empty()) << id;
        // A picture left dirty would be written again by the next save.
        EXPECT_FALSE(Picture(id)->IsDirty()) << id;
    }
    EXPECT_EQ(StoredRows("QNElement"), 0);
    EXPECT_EQ(StoredRows("QNEventElement"), 0);
    EXPECT_EQ(explorer->GetTree()->ElementsItem()->childCount(), 0);
    EXPECT_EQ(Status(), Label(c.selected.size() > 1 ? "UIBlockElementMultipleSelection"
                                                     : "UIBlockImageDoesNotHaveElements"));

    // The next selection change stores nothing behind the user's back.
    Sql("DROP TRIGGER Refuse;");
    // With the trigger gone an insert would succeed, so an element left in memory would now turn
    // up in the catalogue.
    Select({0});
    RefreshAllPanels();
    EXPECT_EQ(StoredRows("QNElement"), 0);
    EXPECT_EQ(prompts.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Cases, RefusedAddTest,
                         ::testing::Values(RefusedAddCase{"SecondOfThree", {0, 1, 2}, 2},
                                           RefusedAddCase{"LastOfThree", {0, 1, 2}, 3},
                                           RefusedAddCase{"TheOnlyOne", {0}, 1}),
                         [](const ::testing::TestParamInfo<RefusedAddCase>& info) { return info.param.name; });

class ElementsWithKindBlocksTest : public ElementsFixture {};

TEST_F(ElementsWithKindBlocksTest, AddedBlockIsTheKindsAndItsDeleteResetsTheStatus)
{
    MakeTray({1, 2, 3}, {0});
    MakeExplorer();
    auto* block = dynamic_cast<QNElementsBlock*>(explorer->GetTree()->GetElementsBlock());
    ASSERT_NE(block, nullptr);
    QNAddElementDialog::SetRunner([](QNAddElementDialog& dialog) {
        dialog.show();
        // Only the name is filled in. The kind stays as the dialog opens, which is a person.
        dialog.NameEdit()->setText("Ann Lee");
        dialog.accept();
        return dialog.result() == QDialog::Accepted;
    });
    block->OnAddElement();
    QTreeWidgetItem* elements = explorer->GetTree()->ElementsItem();
    ASSERT_EQ(elements->childCount(), 1);
    auto* person = dynamic_cast<QNMultiLanguageElementBlock*>(QNMetadataTree::BlockOf(elements->child(0)));
    ASSERT_NE(person, nullptr);
    // The block works on the picture's own element, not on a copy, so its edits reach the picture.
    EXPECT_EQ(person->GetElement(), Picture(1)->GetPersonElements().front());
    // The list block is the owner, and its status line has to follow when the element is deleted.
    EXPECT_EQ(person->GetOwner(), block);
    EXPECT_EQ(block->StatusStatic()->text().toStdString(), Label("UIBlockImageHasElements"));

    // Set beforehand, as deleting asks for confirmation.
    answer = QMessageBox::Yes;
    person->DeleteElement();
    // Lets the deletion finish. The person pointer is not used after this point.
    Pump();
    EXPECT_TRUE(Picture(1)->GetAllElements().empty());
    EXPECT_EQ(StoredRows("QNElement"), 0);
    EXPECT_EQ(block->StatusStatic()->text().toStdString(), Label("UIBlockImageDoesNotHaveElements"));
}

} // namespace
} // namespace QNElementsTest
