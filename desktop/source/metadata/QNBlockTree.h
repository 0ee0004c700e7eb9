#ifndef QN_UI_QNBLOCKTREE_H
#define QN_UI_QNBLOCKTREE_H

#include <QString>

class QNMetadataBlock;
class QTreeWidgetItem;

// What the blocks ask of the metadata tree (the explorer's QNMetadataTree, which builds the
// items of every kind of block): the items of a picture's elements, usages and limits. There is
// at most one tree (Instance()).
class QNBlockTree {
public:
    // The tree, or null.
    static QNBlockTree* Instance();

    // Per-picture items (the tree takes the block); first puts it before the other children.
    virtual void InsertElementItem(QNMetadataBlock* block, bool first) = 0;
    virtual void InsertUsageItem(QNMetadataBlock* block, bool first) = 0;
    virtual void InsertLimitItem(QNMetadataBlock* block, bool first) = 0;
    // The display text of an element block's element; set by the element blocks' file.
    using ElementTextFunction = QString (*)(QNMetadataBlock* block);
    static void SetElementTextFunction(ElementTextFunction function);
    virtual void RelabelElementItems() = 0;
    virtual void RenumberUsageItems() = 0;
    virtual void RenumberLimitItems() = 0;
    virtual void RelabelAllItems() = 0;
    // Deletes the item that carries the block (the block is not touched); false when none.
    virtual bool RemoveItemOfBlock(QNMetadataBlock* block, QTreeWidgetItem* start = nullptr) = 0;

    // The parent items of the usages and limits, and their list blocks.
    virtual QTreeWidgetItem* UsageItem() const = 0;
    virtual QTreeWidgetItem* LimitItem() const = 0;
    virtual QNMetadataBlock* GetUsagesBlock() const = 0;
    virtual QNMetadataBlock* GetLimitsBlock() const = 0;
    // The tree's width in pixels (the header bar places its buttons by it).
    virtual int TreeWidth() const = 0;

protected:
    QNBlockTree() = default;
    QNBlockTree(const QNBlockTree&) = delete;
    QNBlockTree& operator=(const QNBlockTree&) = delete;
    virtual ~QNBlockTree() = default;

    static void SetInstance(QNBlockTree* tree);
    static ElementTextFunction ElementText();
};

#endif
