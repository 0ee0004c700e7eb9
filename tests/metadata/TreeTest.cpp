// The metadata tree: which items the active categories give, what each item shows, the
// numbered per-picture items, the context menu entries and the rebuild hook.

#include "MetadataFixture.h"

#include "metadata/QNGeneralBlock.h"
#include "metadata/QNGenericBlock.h"
#include "metadata/QNInfoBlock.h"
#include "metadata/QNMetadataBlock.h"
#include "explorer/QNMetadataTree.h"
#include "settings/QNSettingsSheet.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QLabel>
#include <QTest>
#include <QTimer>

#include <map>

namespace QNMetadataTest {
namespace {

// Builds a metadata tree for a test on top of the filled and connected metadata fixture, and turns
// its items into one string so that a whole structure can be compared in a single expectation.
// SetUp leaves the tree unbuilt: a test first switches the categories it needs, then calls
// MakeTree, and only after that may it use Shape or the tree's own methods. Selection, menus and
// the settings hook are then driven through the tree itself, with the blocks compared by pointer.
class TreeTest : public MetadataFixture {
protected:
    void SetUp() override
    {
        MetadataFixture::SetUp();
        FillAndConnect();
    }
    void TearDown() override
    {
        // The tree has to go before the base fixture takes down what the tree was built on. Left
        // to the member's destructor, it would be destroyed only after TearDown had returned.
        tree.reset();
        MetadataFixture::TearDown();
    }

    void MakeTree() { tree = std::make_unique<QNMetadataTree>(); }

    // The items as names, children in brackets: "root(Technical,Content(General))".
    std::string Shape(QTreeWidgetItem* item = nullptr)
    {
        // Null stands for the root, so Shape() describes the whole tree. The recursion below
        // passes existing children only, so it never lands here by accident.
        if (!item)
            item = tree->RootItem();
        if (!item)
            return "";
        // The fixed items are recognised by pointer, which keeps the expected strings independent
        // of the labels shown. Items of inactive categories can be null, so several entries may
        // share the null key; the map keeps one of them, and since item is not null here, that
        // entry is never matched.
        const std::map<QTreeWidgetItem*, std::string> names = {
            {tree->RootItem(), "root"},         {tree->TechnicalItem(), "Technical"},
            {tree->ContentItem(), "Content"},   {tree->RightsItem(), "Rights"},
            {tree->GeneralItem(), "General"},   {tree->GroupItem(), "Group"},
            {tree->ElementsItem(), "Elements"}, {tree->AuthorItem(), "Author"},
            {tree->DistributorItem(), "Distributor"}, {tree->UsageItem(), "Usage"},
            {tree->LimitItem(), "Limit"}};
        const auto it = names.find(item);
        // An item outside the map, such as a numbered usage item, is described by the text in its
        // first column, for example "Usage 1".
        std::string text = it != names.end() ? it->second : item->text(0).toStdString();
        if (item->childCount() > 0) {
            text += "(";
            for (int i = 0; i < item->childCount(); ++i)
                text += (i ? "," : "") + Shape(item->child(i));
            text += ")";
        }
        return text;
    }

    std::unique_ptr<QNMetadataTree> tree;
};

struct ShapeCase {
    // The categories switched on; the others are off. Their order has no influence on the result:
    // {"Limit", "Author"} still gives "Rights(Author,Limit)".
    std::vector<const char*> active;
    const char* shape;
};

class TreeShapeTest : public TreeTest, public ::testing::WithParamInterface<ShapeCase> {};

TEST_P(TreeShapeTest, ItemsFollowTheActiveCategories)
{
    // Starting from nothing active makes the outcome depend on the case's own list and not on what
    // the fixture left switched on.
    SetAllCategoriesActive(false);
    for (const char* name : GetParam().active)
        SetCategoriesActive({name}, true);
    MakeTree();
    EXPECT_EQ(Shape(), GetParam().shape);
    // Root selected and expanded is the state after building, also for the case without
    // categories, where the root has no children.
    EXPECT_EQ(tree->currentItem(), tree->RootItem());
    EXPECT_TRUE(tree->RootItem()->isExpanded());
}

// The cases pin two grouping rules. Person and Comment have no item of their own but bring up the
// shared Elements item, and Content and Rights appear only when something below them does, so
// {"Technical"} alone gives neither.
INSTANTIATE_TEST_SUITE_P(
    Categories, TreeShapeTest,
    ::testing::Values(
        ShapeCase{{"Technical", "General", "Group", "Person", "Event", "Location", "Other", "Comment",
                   "Author", "Distributor", "Limit", "Usage"},
                  "root(Technical,Content(General,Group,Elements),Rights(Author,Distributor,Usage,Limit))"},
        ShapeCase{{"Technical"}, "root(Technical)"},
        ShapeCase{{}, "root"},
        ShapeCase{{"Person"}, "root(Content(Elements))"},
        ShapeCase{{"Comment", "General"}, "root(Content(General,Elements))"},
        ShapeCase{{"Limit", "Author"}, "root(Rights(Author,Limit))"}));

// With the root selected, the blocks are collected from the items below it in tree order.
// Comparing the vectors checks identity and order at once; the eight entries hold nothing for
// Content or Rights.
TEST_F(TreeTest, RootShowsEveryBlockBelowItButNotTheGenericOnes)
{
    MakeTree();
    const std::vector<QNMetadataBlock*> blocks = tree->GetSelectedBlocks();
    const std::vector<QNMetadataBlock*> expected = {
        tree->GetTechnicalBlock(), tree->GetGeneralBlock(), tree->GetGroupsBlock(),
        tree->GetElementsBlock(),  tree->GetAuthorBlock(),  tree->GetDistributorBlock(),
        tree->GetUsagesBlock(),    tree->GetLimitsBlock()};
    EXPECT_EQ(blocks, expected);
}

TEST_F(TreeTest, OnlyTechnicalShowsTheTechnicalBlockAlone)
{
    SetAllCategoriesActive(false);
    SetCategoriesActive({"Technical"}, true);
    MakeTree();
    EXPECT_EQ(tree->GetSelectedBlocks(), std::vector<QNMetadataBlock*>{tree->GetTechnicalBlock()});
}

TEST_F(TreeTest, NothingActiveShowsTheInformationBlock)
{
    SetAllCategoriesActive(false);
    MakeTree();
    // An assertion that stops the test, because the cast on the next line relies on the block
    // really being the information block.
    ASSERT_EQ(tree->GetSelectedBlocks(), std::vector<QNMetadataBlock*>{tree->GetInfoBlock()});
    auto* info = static_cast<QNInfoBlock*>(tree->GetInfoBlock());
    EXPECT_EQ(info->GetCaption(), QLabelText("UIBlockAllFieldsHidden"));
    EXPECT_EQ(info->GetText(), QLabelText("UIBlockAllFieldsHiddenInfo"));

    // A local parent widget for the block's window. DestroyWindow at the end takes that window
    // down while the host still exists.
    QWidget host;
    host.resize(400, 300);
    info->CreateInParent(&host, QRect(0, 0, 400, info->GetCurrentHeight()));
    EXPECT_EQ(info->GetFullHeight(), 81);
    // Masked with AlignHCenter so that vertical alignment flags do not affect the comparison.
    EXPECT_EQ(info->TextStatic()->alignment() & Qt::AlignHCenter, Qt::AlignHCenter);
    // The block starts expanded, so a single toggle collapses it and the current height drops to
    // the fixed collapsed height.
    info->ToggleCollapsed();
    EXPECT_EQ(info->GetCurrentHeight(), QNMetadataBlock::CollapsedHeight);
    info->DestroyWindow();
}

// The second argument of InsertUsageItem chooses the place: false appends, true puts the item
// first. Numbers follow the position and not the order of insertion, so an item put in front
// renumbers those behind it.
TEST_F(TreeTest, UsageItemsAreNumberedInTreeOrder)
{
    MakeTree();
    std::vector<QNMetadataBlock*> blocks;
    for (int i = 0; i < 4; ++i)
        blocks.push_back(new QNGenericBlock(QStringLiteral("usage")));
    for (int i = 0; i < 3; ++i)
        tree->InsertUsageItem(blocks[i], false);
    EXPECT_EQ(Shape(tree->UsageItem()), "Usage(Usage 1,Usage 2,Usage 3)");
    tree->InsertUsageItem(blocks[3], true);
    EXPECT_EQ(Shape(tree->UsageItem()), "Usage(Usage 1,Usage 2,Usage 3,Usage 4)");
    // The labels alone would look the same had the fourth item been appended. The block behind
    // each item shows the difference: blocks[3] is now "Usage 1" and blocks[0] has moved on to
    // "Usage 2".
    EXPECT_EQ(QNMetadataTree::BlockOf(tree->UsageItem()->child(0)), blocks[3]);
    EXPECT_EQ(QNMetadataTree::BlockOf(tree->UsageItem()->child(1)), blocks[0]);
}

TEST_F(TreeTest, LimitAndElementItemsGoBelowTheirItems)
{
    MakeTree();
    // Both blocks have the caption "l", yet the items read "Limit 1" and "Limit 2": limits are
    // numbered like usages. Element items show the caption of their block instead.
    tree->InsertLimitItem(new QNGenericBlock(QStringLiteral("l")), false);
    tree->InsertLimitItem(new QNGenericBlock(QStringLiteral("l")), false);
    tree->InsertElementItem(new QNGenericBlock(QStringLiteral("Anna")), false);
    tree->InsertElementItem(new QNGenericBlock(QStringLiteral("Berlin")), true);
    EXPECT_EQ(Shape(tree->LimitItem()), "Limit(Limit 1,Limit 2)");
    EXPECT_EQ(Shape(tree->ElementsItem()), "Elements(Berlin,Anna)");
    // The elements block is a container: collected before the blocks below it.
    tree->setCurrentItem(tree->ElementsItem());
    // Three blocks: the container itself, then Berlin and Anna. The size is asserted first because
    // the next lines index into the result.
    ASSERT_EQ(tree->GetSelectedBlocks().size(), 3u);
    EXPECT_EQ(tree->GetSelectedBlocks()[0], tree->GetElementsBlock());
    EXPECT_EQ(tree->GetSelectedBlocks()[1]->GetCaption(), QStringLiteral("Berlin"));
}

TEST_F(TreeTest, ClearingTheSelectedPerPictureItemSelectsItsParent)
{
    MakeTree();
    tree->InsertUsageItem(new QNGenericBlock(QStringLiteral("u")), false);
    tree->InsertUsageItem(new QNGenericBlock(QStringLiteral("u")), false);
    // The second usage item is made current so that clearing removes the very item that is
    // selected. The selection must then move to the parent, which survives.
    tree->setCurrentItem(tree->UsageItem()->child(1));
    tree->ClearImageItems();
    EXPECT_EQ(tree->UsageItem()->childCount(), 0);
    EXPECT_EQ(tree->currentItem(), tree->UsageItem());
}

TEST_F(TreeTest, RemoveItemOfBlockLeavesTheBlock)
{
    MakeTree();
    // Once its item is removed, the block is the caller's again, which is why this test deletes it
    // at the end. Blocks still in the tree are not deleted by the tests.
    auto* block = new QNGenericBlock(QStringLiteral("u"));
    tree->InsertUsageItem(block, false);
    EXPECT_TRUE(tree->RemoveItemOfBlock(block));
    EXPECT_EQ(tree->UsageItem()->childCount(), 0);
    // The second call finds no item for the block and reports false. Reading the caption
    // afterwards shows that the block itself is still alive.
    EXPECT_FALSE(tree->RemoveItemOfBlock(block));
    EXPECT_EQ(block->GetCaption(), QStringLiteral("u"));
    delete block;
}

TEST_F(TreeTest, MenuEntriesFollowItemAndEditableState)
{
    MakeTree();
    using Entries = std::vector<std::pair<int, bool>>;
    // Reduces each menu entry to command and enabled state, so that a whole menu can be compared,
    // order included.
    auto entries = [&](QTreeWidgetItem* item) {
        Entries out;
        for (const QNMetadataTree::MenuEntry& e : tree->MenuEntriesFor(item))
            out.emplace_back(e.command, e.enabled);
        return out;
    };
    // A new tree is fully expanded, so only collapsing is offered as enabled. After
    // CollapseAllCommand the two states swap.
    EXPECT_EQ(entries(tree->RootItem()), (Entries{{QNMetadataTree::CollapseAllCommand, true},
                                                 {QNMetadataTree::ExpandAllCommand, false}}));
    EXPECT_EQ(entries(tree->ElementsItem()), (Entries{{QNMetadataTree::AddElementCommand, true}}));
    EXPECT_EQ(entries(tree->UsageItem()), (Entries{{QNMetadataTree::AddUsageCommand, true}}));
    EXPECT_TRUE(entries(tree->GeneralItem()).empty());

    tree->RunMenuCommand(QNMetadataTree::CollapseAllCommand);
    EXPECT_FALSE(tree->RootItem()->isExpanded());
    EXPECT_FALSE(tree->ContentItem()->isExpanded());
    EXPECT_EQ(entries(tree->RootItem()), (Entries{{QNMetadataTree::CollapseAllCommand, false},
                                                 {QNMetadataTree::ExpandAllCommand, true}}));
    tree->RunMenuCommand(QNMetadataTree::ExpandAllCommand);
    EXPECT_TRUE(tree->RightsItem()->isExpanded());

    // Without editing, the add entries disappear altogether instead of being shown disabled.
    tree->SetEditable(false);
    EXPECT_TRUE(entries(tree->ElementsItem()).empty());
    EXPECT_TRUE(entries(tree->UsageItem()).empty());
}

TEST_F(TreeTest, ClickMenuOnlyOnAnItemsLabel)
{
    MakeTree();
    // The click positions below come from visualItemRect, so the tree gets a known size and is
    // shown before they are read.
    tree->resize(400, 300);
    tree->show();
    Pump();
    // Whether a menu came up: a timer looks and closes it, so nothing waits for a person.
    auto menuAt = [&](const QPoint& pos) {
        bool shown = false;
        // Started before the event is sent, since a menu that runs its own event loop would hold
        // up sendEvent until it is closed. The later wait of 100 ms outlasts these 50 ms, so the
        // timer has fired before shown, captured by reference, goes out of scope.
        QTimer::singleShot(50, [&] {
            if (QWidget* popup = QApplication::activePopupWidget()) {
                shown = true;
                popup->close();
            }
        });
        QContextMenuEvent event(QContextMenuEvent::Mouse, pos, tree->viewport()->mapToGlobal(pos));
        QApplication::sendEvent(tree->viewport(), &event);
        QTest::qWait(100);
        return shown;
    };
    const QRect root = tree->visualItemRect(tree->RootItem());
    EXPECT_TRUE(menuAt(QPoint(root.left() + 2, root.center().y())));
    // The same row as before, but near the right edge of the 400 pixel wide tree and beyond the
    // label.
    EXPECT_FALSE(menuAt(QPoint(390, root.center().y())));
    const QRect general = tree->visualItemRect(tree->GeneralItem());
    // This click does hit a label, but the General item has no menu entries, so no menu comes up.
    EXPECT_FALSE(menuAt(QPoint(general.left() + 2, general.center().y())));
}

TEST_F(TreeTest, SettingsHookRebuildsTheTree)
{
    MakeTree();
    tree->InsertUsageItem(new QNGenericBlock(QStringLiteral("u")), false);
    SetCategoriesActive({"Technical"}, false);
    ASSERT_TRUE(static_cast<bool>(QNSettingsSheet::GetHooks().rebuildMetadataTree));
    // The rebuild reads the active categories again: the item of the inactive one becomes null,
    // and the per-picture usage item inserted earlier is dropped as well.
    QNSettingsSheet::GetHooks().rebuildMetadataTree();
    EXPECT_EQ(tree->TechnicalItem(), nullptr);
    EXPECT_EQ(tree->UsageItem()->childCount(), 0);
    // The fixed block stays, ready for the item's return.
    EXPECT_NE(tree->GetTechnicalBlock(), nullptr);
    // Destroying the tree must clear the hook, or the settings would call into a tree that is
    // gone. The reset in TearDown then finds a null pointer and does nothing.
    tree.reset();
    EXPECT_FALSE(static_cast<bool>(QNSettingsSheet::GetHooks().rebuildMetadataTree));
}

} // namespace
} // namespace QNMetadataTest
