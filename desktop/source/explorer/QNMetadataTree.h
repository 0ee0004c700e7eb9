#ifndef QN_UI_QNMETADATATREE_H
#define QN_UI_QNMETADATATREE_H

#include "metadata/QNBlockTree.h"

#include <QTreeWidget>

#include <vector>

class QNMetadataBlock;
class QNGeneralBlock;

// The left pane of the metadata explorer: the catalogue's field groups as a tree whose items
// carry the editing blocks (root; Technical, Content (General, Group, Elements), Rights
// (Author, Distributor, Usage, Limit)). An item exists only when its data-element category is
// active. Selecting an item shows its block and the blocks below it in the metadata view. The
// tree owns the eleven fixed blocks and the per-picture element, usage and limit blocks hung
// below Elements, Usage and Limit.
class QNMetadataTree : public QTreeWidget, public QNBlockTree {
    Q_OBJECT

public:
    // Context-menu commands.
    static constexpr int CollapseAllCommand = 32837;
    static constexpr int ExpandAllCommand = 32838;
    static constexpr int AddElementCommand = 32839;
    static constexpr int AddUsageCommand = 32840;

    // Creates the fixed blocks and builds the items (the initial update).
    explicit QNMetadataTree(QWidget* parent = nullptr);
    ~QNMetadataTree() override;

    static QNMetadataTree* Instance();

    // Rebuilds every item from the active categories: clears the view, drops the per-picture
    // items and their blocks, keeps the fixed blocks; selects and expands the root, expands
    // Content and Rights. Also run by the settings page after it changed Active flags.
    void BuildTree();
    void SetEditable(bool editable) { m_editable = editable; }
    bool IsEditable() const { return m_editable; }
    void SetRootText(const QString& text);

    // The blocks of the selected item (empty when none is selected).
    std::vector<QNMetadataBlock*> GetSelectedBlocks() const;
    // An item without children adds its block; one with children adds its block only when the
    // block is a container, then its children depth first.
    void CollectBlocks(QTreeWidgetItem* item, std::vector<QNMetadataBlock*>& list) const;

    // Per-picture items (the tree takes the block); first puts it before the other children.
    void InsertElementItem(QNMetadataBlock* block, bool first) override;
    void InsertUsageItem(QNMetadataBlock* block, bool first) override;
    void InsertLimitItem(QNMetadataBlock* block, bool first) override;
    // The display text of an element block's element comes from the function the element
    // blocks' file sets (QNBlockTree::SetElementTextFunction).
    void RelabelElementItems() override;
    void RenumberUsageItems() override;
    void RenumberLimitItems() override;
    void RelabelAllItems() override;

    // Deletes the item that carries the block (the block is not touched); false when none.
    bool RemoveItemOfBlock(QNMetadataBlock* block, QTreeWidgetItem* start = nullptr) override;
    void DestroyBlockOfItem(QTreeWidgetItem* item);
    void DeleteChildItems(QTreeWidgetItem* item);
    void ClearImageItems();
    void CollapseAll();
    void ExpandAll();

    // The block an item carries, or null.
    static QNMetadataBlock* BlockOf(const QTreeWidgetItem* item);
    // The context-menu entries for an item (commands, with a grayed flag each).
    struct MenuEntry {
        int command;
        bool enabled;
    };
    std::vector<MenuEntry> MenuEntriesFor(QTreeWidgetItem* item) const;
    // Runs a context-menu command on the tree.
    void RunMenuCommand(int command);
    // Adding an element or a usage from the menu: handed to whoever builds those blocks.
    using AddHandler = void (*)(int command);
    static void SetAddHandler(AddHandler handler);

    QTreeWidgetItem* RootItem() const { return m_root; }
    QTreeWidgetItem* TechnicalItem() const { return m_technical; }
    QTreeWidgetItem* ContentItem() const { return m_content; }
    QTreeWidgetItem* RightsItem() const { return m_rights; }
    QTreeWidgetItem* GeneralItem() const { return m_general; }
    QTreeWidgetItem* GroupItem() const { return m_group; }
    QTreeWidgetItem* ElementsItem() const { return m_elements; }
    QTreeWidgetItem* AuthorItem() const { return m_author; }
    QTreeWidgetItem* DistributorItem() const { return m_distributor; }
    QTreeWidgetItem* UsageItem() const override { return m_usage; }
    QTreeWidgetItem* LimitItem() const override { return m_limit; }

    QNMetadataBlock* GetInfoBlock() const { return m_infoBlock; }
    QNMetadataBlock* GetTechnicalBlock() const { return m_technicalBlock; }
    QNGeneralBlock* GetGeneralBlock() const { return m_generalBlock; }
    QNMetadataBlock* GetGroupsBlock() const { return m_groupsBlock; }
    QNMetadataBlock* GetAuthorBlock() const { return m_authorBlock; }
    QNMetadataBlock* GetDistributorBlock() const { return m_distributorBlock; }
    QNMetadataBlock* GetElementsBlock() const { return m_elementsBlock; }
    QNMetadataBlock* GetUsagesBlock() const override { return m_usagesBlock; }
    QNMetadataBlock* GetLimitsBlock() const override { return m_limitsBlock; }

    // Whether a data-element category is active (a failed look-up is not).
    static bool IsCategoryActive(const char* name);

    int TreeWidth() const override { return width(); }

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void CreateFixedBlocks();
    void DeleteAllItems();
    QTreeWidgetItem* AddItem(QTreeWidgetItem* parent, const QString& text, QNMetadataBlock* block);
    void InsertChild(QTreeWidgetItem* parent, QNMetadataBlock* block, const QString& text, bool first);
    void Renumber(QTreeWidgetItem* parent, const char* labelKey);
    void ForgetFixedBlock(QNMetadataBlock* block);
    void ForgetItem(QTreeWidgetItem* item);

    QTreeWidgetItem* m_root = nullptr;
    QTreeWidgetItem* m_technical = nullptr;
    QTreeWidgetItem* m_content = nullptr;
    QTreeWidgetItem* m_rights = nullptr;
    QTreeWidgetItem* m_general = nullptr;
    QTreeWidgetItem* m_group = nullptr;
    QTreeWidgetItem* m_elements = nullptr;
    QTreeWidgetItem* m_author = nullptr;
    QTreeWidgetItem* m_distributor = nullptr;
    QTreeWidgetItem* m_usage = nullptr;
    QTreeWidgetItem* m_limit = nullptr;
    bool m_editable = true;
    QNMetadataBlock* m_infoBlock = nullptr;
    QNMetadataBlock* m_technicalBlock = nullptr;
    QNMetadataBlock* m_contentBlock = nullptr;
    QNMetadataBlock* m_rightsBlock = nullptr;
    QNGeneralBlock* m_generalBlock = nullptr;
    QNMetadataBlock* m_groupsBlock = nullptr;
    QNMetadataBlock* m_elementsBlock = nullptr;
    QNMetadataBlock* m_authorBlock = nullptr;
    QNMetadataBlock* m_distributorBlock = nullptr;
    QNMetadataBlock* m_usagesBlock = nullptr;
    QNMetadataBlock* m_limitsBlock = nullptr;
};

#endif
