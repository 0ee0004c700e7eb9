/*
 * Builds the tree that chooses which metadata blocks are shown, and keeps the blocks its items
 * stand for. The fixed blocks are created once and outlive a rebuild, while the items for them are
 * made anew from the categories active at that time. Blocks of single elements, usages and limits
 * hang below three of those items and are destroyed together with their items. An item holds just
 * the address of its block, so an item and the pointers to it have to be dropped in step. A change
 * of the current item goes as an event to the explorer, which can then ask for the blocks below
 * that item; code that rearranges items blocks the signals meanwhile.
 */
#include "explorer/QNMetadataTree.h"

#include "model/definitions/FieldDefinition.h"
#include "xml/XercesDataElementManager.h"
#include "xml/XercesLabelFile.h"
#include "text/LabelFormatter.h"
#include "controls/QNAppFonts.h"
#include "metadata/QNAuthorBlock.h"
#include "metadata/QNBlockModalScope.h"
#include "metadata/QNDistributorBlock.h"
#include "elements/QNElementsBlock.h"
#include "metadata/QNGeneralBlock.h"
#include "metadata/QNGenericBlock.h"
#include "metadata/QNGroupsBlock.h"
#include "metadata/QNInfoBlock.h"
#include "limits/QNLimitsBlock.h"
#include "metadata/QNMetadataBlock.h"
#include "explorer/QNMetadataExplorer.h"
#include "metadata/QNMetadataView.h"
#include "settings/QNSettingsSheet.h"
#include "metadata/QNTechnicalBlock.h"
#include "limits/QNUsagesBlock.h"

#include <QContextMenuEvent>
#include <QHeaderView>
#include <QMenu>
#include <QPointer>

namespace {

// Set by the constructor; the destructor clears it only while it still points to the tree being
// destroyed.
QNMetadataTree* g_instance = nullptr;
// Shared by all trees and kept when a tree goes away. RunMenuCommand falls back on it when the
// fixed block is not of the type whose Add it wants.
QNMetadataTree::AddHandler g_addHandler = nullptr;

QString Label(const char* key) { return LabelText(XercesLabelFile::Instance().GetLabel(key)); }

// Falls back to the plain name when the lookup finds nothing or answers the default category,
// whose label would be wrong for this item.
QString CategoryLabel(const char* name)
{
    XercesDataElementManager& elements = XercesDataElementManager::Instance();
    FieldDefinition* category = elements.CategoryByName(name);
    if (!category || category == elements.DefaultCategory())
        return QString::fromUtf8(name);
    return QString::fromStdString(category->GetLabelText());
}

} // namespace

// The fixed blocks must exist before BuildTree, which stores their addresses in the items.
QNMetadataTree::QNMetadataTree(QWidget* parent) : QTreeWidget(parent)
{
    g_instance = this;
    SetInstance(this);
    setHeaderHidden(true);
    setColumnCount(1);
    setDragDropMode(QAbstractItemView::NoDragDrop);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setFont(QNAppFonts::AppDefaultFont());
    CreateFixedBlocks();
    BuildTree();
    // The data fields settings page rebuilds the tree after it changed Active flags.
    QNSettingsSheet::GetHooks().rebuildMetadataTree = [] {
        // The tree is looked up when the hook runs instead of being captured, so a call without a
        // tree does nothing.
        if (QNMetadataTree* tree = QNMetadataTree::Instance())
            tree->BuildTree();
    };
    // Changes made while the signals are blocked do not arrive here; BuildTree therefore posts the
    // same event itself at its end.
    connect(this, &QTreeWidget::currentItemChanged, this, [](QTreeWidgetItem*, QTreeWidgetItem*) {
        QNBlockEvent::Post(QNMetadataExplorer::Instance(), QNBlockEvent::TreeSelChanged);
    });
}

// The view lets go of its blocks first, before any of them is deleted. Destroying a block through
// its item also clears the matching fixed pointer, so the deletes at the end reach just the blocks
// that have no item, such as those of inactive categories.
QNMetadataTree::~QNMetadataTree()
{
    // Every block is deleted once: through its item, or through its fixed pointer.
    if (QNMetadataView* view = QNMetadataView::Instance())
        view->ClearBlocks();
    if (m_root) {
        blockSignals(true);
        while (m_root->childCount() > 0) {
            QTreeWidgetItem* child = m_root->child(0);
            DeleteChildItems(child);
            DestroyBlockOfItem(child);
            ForgetItem(child);
            delete child;
        }
        DestroyBlockOfItem(m_root);
        ForgetItem(m_root);
        delete m_root;
    }
    for (QNMetadataBlock** slot : {&m_infoBlock, &m_technicalBlock, &m_contentBlock, &m_rightsBlock,
                                   &m_groupsBlock, &m_elementsBlock, &m_authorBlock,
                                   &m_distributorBlock, &m_usagesBlock, &m_limitsBlock}) {
        delete *slot;
        *slot = nullptr;
    }
    // The general block is not in the list above and needs its own delete; it is null here if its
    // item has already taken it along.
    delete m_generalBlock;
    m_generalBlock = nullptr;
    if (QNBlockTree::Instance() == this)
        SetInstance(nullptr);
    // A tree created later has taken over the instance and the hook, and both must then stay as
    // they are.
    if (g_instance == this) {
        g_instance = nullptr;
        QNSettingsSheet::GetHooks().rebuildMetadataTree = nullptr;
    }
}

QNMetadataTree* QNMetadataTree::Instance() { return g_instance; }

// An unknown name and the default category both count as inactive, so their items are left out of
// the tree.
bool QNMetadataTree::IsCategoryActive(const char* name)
{
    XercesDataElementManager& elements = XercesDataElementManager::Instance();
    FieldDefinition* category = elements.CategoryByName(name);
    return category && category != elements.DefaultCategory() && category->IsActive();
}

// All blocks are created, whether or not their category is active: BuildTree may need any of them
// after the active flags have changed.
void QNMetadataTree::CreateFixedBlocks()
{
    // In the order information, technical, Content generic, Rights generic, general, groups,
    // author, elements, usages, distributor, limits.
    m_infoBlock = new QNInfoBlock(Label("UIBlockAllFieldsHidden"), Label("UIBlockAllFieldsHiddenInfo"));
    m_technicalBlock = new QNTechnicalBlock();
    m_contentBlock = new QNGenericBlock();
    m_rightsBlock = new QNGenericBlock();
    m_generalBlock = new QNGeneralBlock();
    m_groupsBlock = new QNGroupsBlock();
    m_authorBlock = new QNAuthorBlock();
    m_elementsBlock = new QNElementsBlock();
    m_usagesBlock = new QNUsagesBlock();
    m_distributorBlock = new QNDistributorBlock();
    m_limitsBlock = new QNLimitsBlock();
}

// Without a parent the item becomes a top-level one. The block's address is stored as an integer,
// so deleting the item does not delete the block; BlockOf reads it back.
QTreeWidgetItem* QNMetadataTree::AddItem(QTreeWidgetItem* parent, const QString& text,
                                         QNMetadataBlock* block)
{
    auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(this);
    item->setText(0, text);
    item->setData(0, Qt::UserRole, QVariant::fromValue<quintptr>(reinterpret_cast<quintptr>(block)));
    return item;
}

// Null for no item and for an item whose block DestroyBlockOfItem has already deleted.
QNMetadataBlock* QNMetadataTree::BlockOf(const QTreeWidgetItem* item)
{
    if (!item)
        return nullptr;
    return reinterpret_cast<QNMetadataBlock*>(item->data(0, Qt::UserRole).value<quintptr>());
}

// To be called before an item is deleted, or its slot would keep a dangling pointer that the null
// checks elsewhere take for a live item.
void QNMetadataTree::ForgetItem(QTreeWidgetItem* item)
{
    for (QTreeWidgetItem** slot : {&m_root, &m_technical, &m_content, &m_rights, &m_general, &m_group,
                                   &m_elements, &m_author, &m_distributor, &m_usage, &m_limit})
        if (*slot == item)
            *slot = nullptr;
}

// Deletes items but no blocks. Blocks of single elements, usages and limits have to be destroyed
// before, as BuildTree does, because their addresses go with the items.
void QNMetadataTree::DeleteAllItems()
{
    blockSignals(true);
    clear();
    blockSignals(false);
    for (QTreeWidgetItem** slot : {&m_root, &m_technical, &m_content, &m_rights, &m_general, &m_group,
                                   &m_elements, &m_author, &m_distributor, &m_usage, &m_limit})
        *slot = nullptr;
}

// Starts over: the view is emptied, the blocks below elements, limits and usages are destroyed,
// and then all items go. The fixed blocks are kept and attached to the new items.
void QNMetadataTree::BuildTree()
{
    if (QNMetadataView* view = QNMetadataView::Instance())
        view->ClearBlocks();
    DeleteChildItems(m_elements);
    DeleteChildItems(m_limit);
    DeleteChildItems(m_usage);
    DeleteAllItems();

    // Blocking starts only here because DeleteChildItems and DeleteAllItems switch the signals on
    // again when they finish.
    blockSignals(true);
    m_root = AddItem(nullptr, Label("UITreeImage"), m_infoBlock);
    // A group item exists only if something below it is active. With just "Event" active, elements
    // and content are true and rights is false, so the tree is root, content, elements. With just
    // "Limit" active it is root, rights, limit.
    const bool elements = IsCategoryActive("Person") || IsCategoryActive("Event") ||
                          IsCategoryActive("Other") || IsCategoryActive("Location") ||
                          IsCategoryActive("Comment");
    const bool content = IsCategoryActive("General") || IsCategoryActive("Group") || elements;
    const bool rights = IsCategoryActive("Usage") || IsCategoryActive("Limit") ||
                        IsCategoryActive("Author") || IsCategoryActive("Distributor");
    if (IsCategoryActive("Technical"))
        m_technical = AddItem(m_root, CategoryLabel("Technical"), m_technicalBlock);
    if (content)
        m_content = AddItem(m_root, Label("UITreeContent"), m_contentBlock);
    if (rights)
        m_rights = AddItem(m_root, Label("UITreeRights"), m_rightsBlock);
    if (m_content) {
        if (IsCategoryActive("General"))
            m_general = AddItem(m_content, CategoryLabel("General"), m_generalBlock);
        if (IsCategoryActive("Group"))
            m_group = AddItem(m_content, CategoryLabel("Group"), m_groupsBlock);
        if (elements)
            m_elements = AddItem(m_content, Label("UITreeElements"), m_elementsBlock);
    }
    if (m_rights) {
        if (IsCategoryActive("Author"))
            m_author = AddItem(m_rights, CategoryLabel("Author"), m_authorBlock);
        if (IsCategoryActive("Distributor"))
            m_distributor = AddItem(m_rights, CategoryLabel("Distributor"), m_distributorBlock);
        if (IsCategoryActive("Usage"))
            m_usage = AddItem(m_rights, CategoryLabel("Usage"), m_usagesBlock);
        if (IsCategoryActive("Limit"))
            m_limit = AddItem(m_rights, CategoryLabel("Limit"), m_limitsBlock);
    }
    // The root becomes current silently, as the signals are blocked; the event posted at the end
    // tells the explorer once, when the tree is complete.
    setCurrentItem(m_root);
    m_root->setExpanded(true);
    if (m_content)
        m_content->setExpanded(true);
    if (m_rights)
        m_rights->setExpanded(true);
    blockSignals(false);
    QNBlockEvent::Post(QNMetadataExplorer::Instance(), QNBlockEvent::TreeSelChanged);
}

// The text lasts until the next BuildTree, which gives the root its standard label again.
void QNMetadataTree::SetRootText(const QString& text)
{
    if (m_root)
        m_root->setText(0, text);
}

// The blocks come in tree order; the list is empty when there is no current item.
std::vector<QNMetadataBlock*> QNMetadataTree::GetSelectedBlocks() const
{
    std::vector<QNMetadataBlock*> list;
    CollectBlocks(currentItem(), list);
    return list;
}

// Walks depth first. An item without children gives its block; one with children gives its own
// only if that is a container, followed by those of its children. A usage item without children
// thus gives the usages block, while one with two children gives their two blocks, after the
// usages block if that is a container.
void QNMetadataTree::CollectBlocks(QTreeWidgetItem* item, std::vector<QNMetadataBlock*>& list) const
{
    if (!item)
        return;
    QNMetadataBlock* block = BlockOf(item);
    // With no category active the root itself has no children, and its information block is what
    // gets shown.
    if (item->childCount() == 0) {
        if (block)
            list.push_back(block);
        return;
    }
    if (block && block->IsContainer())
        list.push_back(block);
    for (int i = 0; i < item->childCount(); ++i)
        CollectBlocks(item->child(i), list);
}

void QNMetadataTree::SetAddHandler(AddHandler handler) { g_addHandler = handler; }

// The parent must not be null; the callers check that. From here on the block belongs to its item
// and is destroyed with it by DeleteChildItems.
void QNMetadataTree::InsertChild(QTreeWidgetItem* parent, QNMetadataBlock* block, const QString& text,
                                 bool first)
{
    auto* item = new QTreeWidgetItem();
    item->setText(0, text);
    item->setData(0, Qt::UserRole, QVariant::fromValue<quintptr>(reinterpret_cast<quintptr>(block)));
    if (first)
        parent->insertChild(0, item);
    else
        parent->addChild(item);
    viewport()->update();
}

// Does nothing when the elements item is absent because its categories are inactive; the block is
// then not taken over. The text comes from the ElementText callback if one is set, otherwise from
// the block's caption.
void QNMetadataTree::InsertElementItem(QNMetadataBlock* block, bool first)
{
    if (!m_elements || !block)
        return;
    InsertChild(m_elements, block, ElementText() ? ElementText()(block) : block->GetCaption(), first);
}

// The plain label is only a start: the renumbering replaces it at once. All items are renumbered
// because one inserted first moves the others down by one.
void QNMetadataTree::InsertUsageItem(QNMetadataBlock* block, bool first)
{
    if (!m_usage || !block)
        return;
    InsertChild(m_usage, block, Label("UIBlockUsage"), first);
    RenumberUsageItems();
}

void QNMetadataTree::InsertLimitItem(QNMetadataBlock* block, bool first)
{
    if (!m_limit || !block)
        return;
    InsertChild(m_limit, block, Label("UIBlockLimit"), first);
    RenumberLimitItems();
}

// Numbers follow the position and start at 1: children 0, 1 and 2 get 1, 2 and 3. After an
// insertion at the front the former number 1 becomes 2.
void QNMetadataTree::Renumber(QTreeWidgetItem* parent, const char* labelKey)
{
    if (!parent)
        return;
    const QString format = LabelText(XercesLabelFile::Instance().GetLabel(labelKey));
    for (int i = 0; i < parent->childCount(); ++i)
        parent->child(i)->setText(0, LabelFormatter::Format(format, {QString::number(i + 1)}));
}

void QNMetadataTree::RenumberUsageItems() { Renumber(m_usage, "UIBlockUsageNumber"); }

void QNMetadataTree::RenumberLimitItems() { Renumber(m_limit, "UIBlockLimitNumber"); }

// Chooses the text as InsertElementItem does, so both places have to change together. An item
// without a block keeps its text.
void QNMetadataTree::RelabelElementItems()
{
    if (!m_elements)
        return;
    for (int i = 0; i < m_elements->childCount(); ++i) {
        QTreeWidgetItem* item = m_elements->child(i);
        if (QNMetadataBlock* block = BlockOf(item))
            item->setText(0, ElementText() ? ElementText()(block) : block->GetCaption());
    }
}

// Covers only the items below elements, usages and limits; the category items keep the labels
// BuildTree gave them.
void QNMetadataTree::RelabelAllItems()
{
    RelabelElementItems();
    RenumberUsageItems();
    RenumberLimitItems();
}

// Searches depth first from start, or from the root when start is null, and removes the first
// match only. The block is not deleted and stays with the caller. The remaining usages or limits
// are not renumbered here.
bool QNMetadataTree::RemoveItemOfBlock(QNMetadataBlock* block, QTreeWidgetItem* start)
{
    if (!start)
        start = m_root;
    if (!start)
        return false;
    if (BlockOf(start) == block) {
        ForgetItem(start);
        delete start;
        return true;
    }
    // The search has to stop at a hit, since the deletion has changed the child list being walked.
    for (int i = 0; i < start->childCount(); ++i)
        if (RemoveItemOfBlock(block, start->child(i)))
            return true;
    return false;
}

// Has no effect for a block that is not one of the fixed ones, so DestroyBlockOfItem can call it
// for either kind.
void QNMetadataTree::ForgetFixedBlock(QNMetadataBlock* block)
{
    for (QNMetadataBlock** slot : {&m_infoBlock, &m_technicalBlock, &m_contentBlock, &m_rightsBlock,
                                   &m_groupsBlock, &m_elementsBlock, &m_authorBlock,
                                   &m_distributorBlock, &m_usagesBlock, &m_limitsBlock})
        if (*slot == block)
            *slot = nullptr;
    if (block == m_generalBlock)
        m_generalBlock = nullptr;
}

// The order matters: the fixed pointer and the view give the block up before its window and then
// the block itself go. The zero stored last keeps BlockOf from answering a deleted block while the
// item still exists.
void QNMetadataTree::DestroyBlockOfItem(QTreeWidgetItem* item)
{
    QNMetadataBlock* block = BlockOf(item);
    if (!block)
        return;
    ForgetFixedBlock(block);
    if (QNMetadataView* view = QNMetadataView::Instance())
        view->RemoveBlock(block);
    block->DestroyWindow();
    delete block;
    item->setData(0, Qt::UserRole, QVariant::fromValue<quintptr>(0));
}

// Empties the item but keeps the item itself and its block. The first child is taken each time
// because the list shrinks with every deletion.
void QNMetadataTree::DeleteChildItems(QTreeWidgetItem* item)
{
    if (!item)
        return;
    while (item->childCount() > 0) {
        QTreeWidgetItem* child = item->child(0);
        DeleteChildItems(child);
        // The selection moves to the parent before the child goes, without a signal, so that Qt
        // does not pick another item and report it. If a grandchild was current, the recursion
        // moves the selection to the child and this step then moves it to the item.
        if (currentItem() == child) {
            blockSignals(true);
            setCurrentItem(item);
            blockSignals(false);
        }
        DestroyBlockOfItem(child);
        ForgetItem(child);
        delete child;
    }
}

// The three parent items stay, with their fixed blocks; one that is absent is skipped. No
// selection event is posted from here.
void QNMetadataTree::ClearImageItems()
{
    DeleteChildItems(m_elements);
    DeleteChildItems(m_limit);
    DeleteChildItems(m_usage);
}

// These are the items that can have children; the other category items need no collapsing.
void QNMetadataTree::CollapseAll()
{
    for (QTreeWidgetItem* item : {m_root, m_content, m_rights, m_elements, m_usage, m_limit})
        if (item)
            item->setExpanded(false);
}

void QNMetadataTree::ExpandAll()
{
    for (QTreeWidgetItem* item : {m_root, m_content, m_rights, m_elements, m_usage, m_limit})
        if (item)
            item->setExpanded(true);
}

// An empty list means that no menu opens. The root offers both commands but enables one, going by
// its own state alone, not by that of the items below it. The Add entries exist only while the
// tree is editable.
std::vector<QNMetadataTree::MenuEntry> QNMetadataTree::MenuEntriesFor(QTreeWidgetItem* item) const
{
    if (!item)
        return {};
    if (item == m_root)
        return {{CollapseAllCommand, m_root->isExpanded()}, {ExpandAllCommand, !m_root->isExpanded()}};
    if (item == m_elements && m_editable)
        return {{AddElementCommand, true}};
    if (item == m_usage && m_editable)
        return {{AddUsageCommand, true}};
    return {};
}

// A fixed block that has been destroyed is a null pointer here; the cast then gives null and the
// handler, if set, gets the command.
void QNMetadataTree::RunMenuCommand(int command)
{
    switch (command) {
    case CollapseAllCommand: CollapseAll(); break;
    case ExpandAllCommand: ExpandAll(); break;
    case AddElementCommand:
        // The elements block's own Add.
        if (auto* elements = dynamic_cast<QNElementsBlock*>(m_elementsBlock))
            elements->OnAddElement();
        else if (g_addHandler)
            g_addHandler(command);
        break;
    case AddUsageCommand:
        // The usages block's own Add.
        if (auto* usages = dynamic_cast<QNUsagesBlock*>(m_usagesBlock))
            usages->OnAdd();
        else if (g_addHandler)
            g_addHandler(command);
        break;
    default: break;
    }
}

void QNMetadataTree::contextMenuEvent(QContextMenuEvent* event)
{
    QTreeWidgetItem* item = nullptr;
    QPoint global;
    // The keyboard gives no item under a pointer, so the current item is used and the menu opens
    // at the top left corner of the viewport.
    if (event->reason() == QContextMenuEvent::Keyboard) {
        item = currentItem();
        global = viewport()->mapToGlobal(QPoint(0, 0));
    } else {
        // A click offers the menu only on an item's label, not beside it.
        const QPoint pos = viewport()->mapFromGlobal(event->globalPos());
        item = itemAt(pos);
        if (item) {
            const QRect cell = visualItemRect(item);
            // Allows 8 pixels beyond the text. With the cell starting at 40 and a text 60 wide,
            // positions 40 to 108 count as the label and 109 does not.
            const int labelWidth = fontMetrics().horizontalAdvance(item->text(0)) + 8;
            if (pos.x() < cell.left() || pos.x() > cell.left() + labelWidth)
                item = nullptr;
        }
        global = event->globalPos();
    }
    const std::vector<MenuEntry> entries = MenuEntriesFor(item);
    if (entries.empty())
        return;
    // On the heap: a menu that went with the tree during its loop is not deleted twice.
    QPointer<QMenu> menu = new QMenu(this);
    for (const MenuEntry& e : entries) {
        const char* key = e.command == CollapseAllCommand ? "UIBlockCollapseAll"
                          : e.command == ExpandAllCommand ? "UIBlockExpandAll"
                          : e.command == AddElementCommand ? "UIBlockAddElement"
                                                           : "UIBlockAddUsage";
        QAction* a = menu->addAction(LabelText(XercesLabelFile::Instance().GetLabel(key)));
        a->setData(e.command);
        a->setEnabled(e.enabled);
    }
    // Zero stands for nothing chosen, so a command with that value would not run. Only this number
    // is carried out of the menu's loop; the item is not used again, as it may have been deleted
    // meanwhile.
    int command = 0;
    {
        // The menu runs a loop of its own; a refresh waits until it has closed.
        QNBlockModalScope scope;
        // The tree can be deleted while the menu is open, and the menu as its child goes with it.
        // Neither may be touched then, hence the check directly after the loop.
        QPointer<QNMetadataTree> self(this);
        QAction* chosen = menu->exec(global);
        if (!self || !menu)
            return;
        command = chosen ? chosen->data().toInt() : 0;
        delete menu.data();
    }
    // Runs once the menu is deleted and the scope has ended, so the menu no longer holds back a
    // waiting refresh while the command works.
    if (command)
        RunMenuCommand(command);
}
