// The block base and the view that stacks blocks: rectangles, header buttons and collapsing,
// a window made on every show and dropped on every hide, the view's list operations,
// scrolling and the editable state handed to the blocks it shows.

#include "MetadataFixture.h"

#include "metadata/QNGenericBlock.h"
#include "controls/QNIconButton.h"
#include "metadata/QNInfoBlock.h"
#include "metadata/QNMetadataBlock.h"
#include "metadata/QNMetadataView.h"

#include <QLabel>
#include <QScrollBar>

namespace QNMetadataTest {
namespace {

// A block with one row whose edit and text follow the editable state; records every call.
class RowBlock : public QNMetadataBlock {
public:
    // The 100 is the starting full height, which stays in force if CreateFields returns a negative
    // value.
    explicit RowBlock(bool headerButtons, const QString& caption = QStringLiteral("Row"))
        : QNMetadataBlock(100, caption, headerButtons, nullptr)
    {
    }
    // Runs each time the block gets a window. The return value is the bottom of the rows and
    // becomes the full height: top 36 plus one step of 25 gives 61.
    int CreateFields(int top) override
    {
        ++creates;
        CreateButtons(false);
        edit = new QLabel(QStringLiteral("edit"), Window());
        // This name is the link between the label and field id 50001; AddConflictTool uses that id
        // to put its tooltip on the edit.
        edit->setObjectName(QStringLiteral("id50001"));
        edit->setGeometry(ValueRect(top));
        text = new QLabel(QStringLiteral("text"), Window());
        // Edit and text share one rectangle, and ShowEditOrText decides which of them is seen.
        text->setGeometry(ValueRect(top));
        icon = MakeConflictIconStatic(IconRect(top));
        SetConflictIcon(50001, icon);
        return fieldsResult < 0 ? fieldsResult : top + RowStep;
    }
    void ApplyEditable() override
    {
        ++applies;
        ShowEditOrText(edit, text, nullptr);
        ShowButtons(IsEditable());
    }
    // Clearing the map is what makes the block count as unchanged again; a block that skipped it
    // would be saved again by the next SaveAllBlocks.
    void SaveChanges() override { ++saves; ClearModifiedMap(); }
    void RevertChanges() override { ++reverts; ClearModifiedMap(); }
    void OnDestroy() override
    {
        // The labels are children of the window and die with it, so the pointers are dropped here.
        // A test can then tell a removed control from a live one.
        edit = text = icon = nullptr;
        QNMetadataBlock::OnDestroy();
    }

    // A negative value makes CreateFields report that value instead of the row's bottom.
    int fieldsResult = 0;
    int creates = 0;
    int applies = 0;
    int saves = 0;
    int reverts = 0;
    QLabel* edit = nullptr;
    QLabel* text = nullptr;
    QLabel* icon = nullptr;
};

// Owns the view and the blocks stacked in it. The view works with plain pointers, so the fixture
// must keep each block alive while it is shown.
class BlockViewTest : public MetadataFixture {
protected:
    void SetUp() override
    {
        MetadataFixture::SetUp();
        view = std::make_unique<QNMetadataView>();
        view->resize(400, 300);
        view->show();
        Pump();
    }
    void TearDown() override
    {
        // The view goes first, while the blocks it points to still exist. Left to the destructor,
        // the order would be reversed, because blocks is declared after view.
        view.reset();
        blocks.clear();
        MetadataFixture::TearDown();
    }
    // Creates a block without showing it. The vector holds unique_ptrs, so earlier returned
    // pointers stay valid when it grows.
    RowBlock* Add(bool headerButtons = true)
    {
        blocks.push_back(std::make_unique<RowBlock>(headerButtons));
        return blocks.back().get();
    }
    // Measured from the parent's top, so it turns negative once the view has scrolled down.
    int Top(QNMetadataBlock* block) { return block->Window()->y(); }

    std::unique_ptr<QNMetadataView> view;
    std::vector<std::unique_ptr<RowBlock>> blocks;
};

TEST_F(BlockViewTest, RectanglesTakeDefaultsOnlyForNegativeValues)
{
    // A QRect built from two points includes both corners, so (1, 1) is taken off the exclusive
    // end: the label is 90 by 20, the value 130 by 20 and the icon 16 by 16.
    EXPECT_EQ(QNMetadataBlock::LabelRect(50), QRect(QPoint(10, 50), QPoint(100, 70) - QPoint(1, 1)));
    EXPECT_EQ(QNMetadataBlock::ValueRect(50), QRect(QPoint(120, 50), QPoint(250, 70) - QPoint(1, 1)));
    EXPECT_EQ(QNMetadataBlock::IconRect(50), QRect(QPoint(250, 50), QPoint(266, 66) - QPoint(1, 1)));
    // Zero is a real value here and is kept; only a negative argument selects the default.
    EXPECT_EQ(QNMetadataBlock::ValueRect(5, 0, 0, 0), QRect(0, 5, 0, 0));
    // Only the width is negative, so it alone falls back to 90.
    EXPECT_EQ(QNMetadataBlock::LabelRect(5, 30, -1, 12), QRect(30, 5, 90, 12));
}

TEST_F(BlockViewTest, BlockWithoutHeaderButtonsNeverCollapses)
{
    RowBlock* block = Add(false);
    view->ShowBlocks({block});
    EXPECT_EQ(block->CollapseButton(), nullptr);
    EXPECT_EQ(block->SaveButton(), nullptr);
    EXPECT_FALSE(block->HasToolTipControl());
    block->ToggleCollapsed();
    EXPECT_FALSE(block->IsCollapsed());
    // The chooser answers in place of a real menu. It is static, so the previous one is put back
    // to keep other tests unaffected.
    const auto previous = QNMetadataBlock::SetMenuChooser(
        [](QNMetadataBlock&, const QPoint&) { return QNMetadataBlock::CollapseCommand; });
    // Choosing Collapse from the menu must be as ineffective as calling ToggleCollapsed directly.
    block->ShowContextMenu(QPoint(0, 0));
    QNMetadataBlock::SetMenuChooser(previous);
    EXPECT_EQ(block->GetCurrentHeight(), block->GetFullHeight());
}

TEST_F(BlockViewTest, CollapsingMovesTheBlocksBelowUp)
{
    RowBlock* first = Add();
    RowBlock* second = Add();
    view->ShowBlocks({first, second});
    const int full = first->GetFullHeight();
    // The rows start at 36 and the single row takes 25, so a full block is 61 high.
    EXPECT_EQ(full, 36 + 25);
    EXPECT_EQ(Top(second), full);
    const auto previous = QNMetadataBlock::SetMenuChooser(
        [](QNMetadataBlock&, const QPoint&) { return QNMetadataBlock::CollapseCommand; });
    first->ShowContextMenu(QPoint(0, 0));
    QNMetadataBlock::SetMenuChooser(previous);
    EXPECT_TRUE(first->IsCollapsed());
    EXPECT_EQ(Top(second), QNMetadataBlock::CollapsedHeight);
    EXPECT_EQ(view->GetContentHeight(), QNMetadataBlock::CollapsedHeight + full);
}

TEST_F(BlockViewTest, ShowingAgainRecreatesTheControlsWithTheSameState)
{
    RowBlock* block = Add();
    view->ShowBlocks({block});
    block->ToggleCollapsed();
    // This destroys the windows but not the block objects, and the collapsed flag lives in the
    // object.
    view->ClearBlocks();
    EXPECT_FALSE(block->HasWindow());
    EXPECT_EQ(block->edit, nullptr);
    EXPECT_EQ(block->SaveButton(), nullptr);
    view->ShowBlocks({block});
    EXPECT_EQ(block->creates, 2);
    ASSERT_NE(block->edit, nullptr);
    EXPECT_TRUE(block->IsCollapsed());
    EXPECT_EQ(block->Window()->height(), QNMetadataBlock::CollapsedHeight);
}

TEST_F(BlockViewTest, NegativeFieldsResultKeepsTheHeightAndSkipsApplyEditable)
{
    RowBlock* block = Add();
    block->fieldsResult = -1;
    view->ShowBlocks({block});
    EXPECT_EQ(block->GetFullHeight(), 100);
    EXPECT_EQ(block->applies, 0);
}

TEST_F(BlockViewTest, EmptyCaptionMakesNoCaptionStatic)
{
    // Add offers no caption parameter, so the block is put into the list by hand to keep its
    // ownership the same.
    blocks.push_back(std::make_unique<RowBlock>(true, QString()));
    RowBlock* block = blocks.back().get();
    view->ShowBlocks({block});
    EXPECT_EQ(block->CaptionStatic(), nullptr);
    // The text is stored, but a caption label is only made along with the window.
    block->SetCaption(QStringLiteral("later"));
    EXPECT_EQ(block->GetCaption(), QStringLiteral("later"));
    EXPECT_EQ(block->CaptionStatic(), nullptr);
}

TEST_F(BlockViewTest, EditableStateReachesTheNextShownBlocks)
{
    RowBlock* before = Add();
    view->ShowBlocks({before});
    // Creating the window applies the state once.
    EXPECT_EQ(before->applies, 1);
    before->SetEditable(true);
    EXPECT_EQ(before->applies, 1);  // unchanged value: nothing

    // Only the view's own state changes; blocks already shown keep theirs until ShowBlocks hands
    // it over.
    view->SetEditable(false);
    EXPECT_TRUE(before->IsEditable());
    RowBlock* after = Add();
    view->InsertBlock(after, 5);
    EXPECT_TRUE(after->IsEditable());  // InsertBlock leaves the state alone
    view->ShowBlocks({after});
    EXPECT_FALSE(after->IsEditable());
    // isHidden tells whether the widget itself was hidden, regardless of whether its parents are
    // on screen.
    EXPECT_TRUE(after->edit->isHidden());
    EXPECT_FALSE(after->text->isHidden());
    EXPECT_TRUE(after->SaveButton()->isHidden());
}

TEST_F(BlockViewTest, ReadOnlyHidesTheConflictIconAndItsTooltip)
{
    RowBlock* block = Add();
    view->ShowBlocks({block});
    block->icon->show();
    block->AddConflictTool(50001, QStringLiteral("differs"));
    EXPECT_EQ(block->edit->toolTip(), QStringLiteral("differs"));
    // Read-only mode drops the tooltip entry as well as the icon, so HasTool turns false and the
    // edit loses its text.
    block->SetEditable(false);
    EXPECT_TRUE(block->icon->isHidden());
    EXPECT_FALSE(block->HasTool(50001));
    EXPECT_EQ(block->edit->toolTip(), QString());
}

TEST_F(BlockViewTest, ListOperations)
{
    RowBlock* a = Add();
    RowBlock* b = Add();
    RowBlock* c = Add();
    view->ShowBlocks({a, b});
    EXPECT_FALSE(view->RemoveBlock(c));
    EXPECT_EQ(view->ShownBlocks().size(), 2u);
    // Index 2 equals the number of shown blocks, so this appends.
    view->InsertBlock(c, 2);
    EXPECT_EQ(view->IndexOfBlock(c), 2);
    EXPECT_TRUE(view->RemoveBlock(a));
    EXPECT_FALSE(a->HasWindow());
    EXPECT_EQ(view->IndexOfBlock(a), 2);  // not shown: the number of shown blocks
    // Removing the first block closes the gap at once, without a separate layout call.
    EXPECT_EQ(Top(b), 0);
    view->InsertBlock(a, 0);
    EXPECT_EQ(view->ShownBlocks(), (std::vector<QNMetadataBlock*>{a, b, c}));
    // Two full blocks lie above, so c starts at 2 * 61 = 122.
    EXPECT_EQ(Top(c), 2 * a->GetFullHeight());
}

TEST_F(BlockViewTest, SaveAndRevertAllReachOnlyChangedBlocks)
{
    RowBlock* a = Add();
    RowBlock* b = Add();
    view->ShowBlocks({a, b});
    EXPECT_TRUE(view->AreAllBlocksUnchanged());
    // Only b is marked, which lets the counters show that a was skipped and not merely saved
    // without effect.
    b->FieldChanged(50001);
    EXPECT_FALSE(view->AreAllBlocksUnchanged());
    EXPECT_TRUE(b->SaveButton()->isEnabled());
    view->SaveAllBlocks();
    EXPECT_EQ(a->saves, 0);
    EXPECT_EQ(b->saves, 1);
    // The save cleared the mark, so b has to be changed again before a revert can reach it.
    b->FieldChanged(50001);
    view->RevertAllBlocks();
    EXPECT_EQ(a->reverts, 0);
    EXPECT_EQ(b->reverts, 1);
    EXPECT_TRUE(view->AreAllBlocksUnchanged());
}

TEST_F(BlockViewTest, ScrollBarWhenTheBlocksStopFitting)
{
    RowBlock* a = Add();
    RowBlock* b = Add();
    // At 80 pixels two collapsed blocks fit, but one full block of 61 plus a collapsed one does
    // not.
    view->resize(400, 80);
    view->ShowBlocks({a, b});
    a->ToggleCollapsed();
    b->ToggleCollapsed();
    EXPECT_FALSE(view->IsScrollBarShown());
    EXPECT_EQ(view->ScrollPosition(), 0);
    b->ToggleCollapsed();
    EXPECT_TRUE(view->IsScrollBarShown());
    view->OnVScroll(QNScrollHelper::LineDown);
    // Laying out again must keep the scroll offset and not put the first block back at 0.
    view->LayoutBlocks();
    EXPECT_EQ(Top(a), -view->ScrollPosition());
    const int kept = view->ScrollPosition();
    EXPECT_GT(kept, 0);
    // This block was collapsed, so the toggle opens it. The content only grows, so the old scroll
    // position remains valid and must not jump.
    a->ToggleCollapsed();
    EXPECT_EQ(view->ScrollPosition(), kept);
}

TEST_F(BlockViewTest, EmptyViewShowsNothing)
{
    view->ShowBlocks({});
    EXPECT_TRUE(view->ShownBlocks().empty());
    EXPECT_FALSE(view->IsScrollBarShown());
}

TEST_F(BlockViewTest, GenericBlockIsAlwaysUnchanged)
{
    QNGenericBlock generic;
    view->ShowBlocks({&generic});
    EXPECT_EQ(generic.GetCaption(), QLabelText("UIBlockCaptionGeneric"));
    EXPECT_EQ(generic.GetFullHeight(), 100);
    EXPECT_EQ(generic.CaptionStatic()->geometry(), QRect(40, 6, 265, 25));
    EXPECT_TRUE(generic.IsUnchanged());
    view->SaveAllBlocks();
    view->RevertAllBlocks();
    EXPECT_TRUE(view->AreAllBlocksUnchanged());
    // The block is a local that dies at the end of this test, before TearDown destroys the view,
    // so the view has to let go of it here.
    view->ClearBlocks();
}

} // namespace
} // namespace QNMetadataTest
