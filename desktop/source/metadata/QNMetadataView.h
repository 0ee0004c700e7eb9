#ifndef QN_UI_QNMETADATAVIEW_H
#define QN_UI_QNMETADATAVIEW_H

#include "tray/QNScrollHelper.h"

#include <QWidget>

#include <vector>

class QNMetadataBlock;
class QScrollBar;

// The right pane of the metadata explorer: the blocks of the tree's selected item stacked at
// their heights and the full client width, with a vertical scroll bar when they do not fit.
// It creates and destroys the blocks' windows; the block objects belong to the tree. Block
// notifications (changed, saved, reverted) are relayed to the explorer's header bar. With no
// block it paints the "UIViewNoSelection" notice.
class QNMetadataView : public QWidget, public QNScrollHelper {
    Q_OBJECT

public:
    static constexpr int LineStep = 10;

    explicit QNMetadataView(QWidget* parent = nullptr);
    ~QNMetadataView() override;

    static QNMetadataView* Instance();

    // Reaches the blocks of the next ShowBlocks; shown blocks keep theirs.
    void SetEditable(bool editable) { m_editable = editable; }
    bool IsEditable() const { return m_editable; }
    // Where block notifications are re-posted (the explorer's header bar).
    void SetHeaderBar(QWidget* headerBar) { m_headerBar = headerBar; }

    void ShowBlocks(std::vector<QNMetadataBlock*> blocks);
    // Creates the block's window and inserts it before the block at index (appends beyond).
    void InsertBlock(QNMetadataBlock* block, unsigned index);
    // False (and nothing changes) when the block is not shown.
    bool RemoveBlock(QNMetadataBlock* block);
    void ClearBlocks();
    void LayoutBlocks();
    // Position of a shown block, or the number of shown blocks.
    int IndexOfBlock(const QNMetadataBlock* block) const;
    const std::vector<QNMetadataBlock*>& ShownBlocks() const { return m_blocks; }

    bool AreAllBlocksUnchanged() const;
    void SaveAllBlocks();
    void RevertAllBlocks();

    bool IsScrollBarShown() const { return m_scrollBarShown; }
    // The width the shown blocks need (the widest block's and the scroll bar's); 0 without
    // blocks.
    int GetMinimumWidth() const { return m_minimumWidth; }
    QSize minimumSizeHint() const override;
    QSize sizeHint() const override;
    // The widget the blocks' windows live in (scrolled as a whole).
    QWidget* ClientWidget() const { return m_client; }
    QScrollBar* ScrollBar() const { return m_bar; }

    // QNScrollHelper
    int GetLineStep() override { return LineStep; }
    int GetContentHeight() override;
    QWidget* GetScrollWnd() override { return m_client; }

    // A block event that reached the view or its client widget.
    void HandleBlockEvent(int message);

signals:
    // The width the shown blocks need changed (after a layout).
    void MinimumWidthChanged(int width);
    // A block saved its edits into its pictures (its Save, or the header's save all).
    void BlockSaved();

protected:
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    class Client;
    friend class Client;
    void PlaceClient();

    std::vector<QNMetadataBlock*> m_blocks;
    bool m_scrollBarShown = false;
    bool m_editable = true;
    int m_minimumWidth = 0;
    bool m_relayingOut = false;
    QWidget* m_headerBar = nullptr;
    QWidget* m_client = nullptr;
    QScrollBar* m_bar = nullptr;
};

#endif
