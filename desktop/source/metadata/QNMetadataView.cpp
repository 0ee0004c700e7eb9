/*
 * Stacks the windows of metadata blocks in a client widget and scrolls them by moving their
 * geometry. Changes to the block list run through LayoutBlocks, which decides on the scroll bar,
 * gives the blocks their place and width, and republishes the minimum width. Block events arrive
 * at the client or at the view itself, and both hand them to HandleBlockEvent, which either lays
 * out again or passes the news to the header bar. The list holds plain pointers: the view creates
 * and destroys the windows, so a block has to outlive its stay in the list.
 */
#include "metadata/QNMetadataView.h"

#include "xml/XercesLabelFile.h"
#include "text/LabelFormatter.h"
#include "controls/QNAppFonts.h"
#include "metadata/QNMetadataBlock.h"

#include <QApplication>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollBar>
#include <QStyle>
#include <QWheelEvent>

#include <algorithm>

namespace {
// The view constructed last. The destructor resets it only when it still names the dying view, so
// a newer view stays registered.
QNMetadataView* g_instance = nullptr;
}

// The scrolled area: holds the blocks' windows, hands their notifications to the view and
// paints the notice while nothing is shown.
class QNMetadataView::Client : public QWidget {
public:
    explicit Client(QNMetadataView* view) : QWidget(view), m_view(view)
    {
        setAutoFillBackground(true);
        QPalette pal = palette();
        pal.setColor(QPalette::Window, pal.color(QPalette::Button));
        setPalette(pal);
    }

protected:
    bool event(QEvent* event) override
    {
        // MessageOf yields 0 for events that are no block events, and those take the normal
        // QWidget path.
        if (const int message = QNBlockEvent::MessageOf(event)) {
            m_view->HandleBlockEvent(message);
            return true;
        }
        return QWidget::event(event);
    }
    void paintEvent(QPaintEvent*) override
    {
        // LayoutBlocks ends with an update of the client, so the notice appears or goes as soon as
        // the list becomes empty or filled.
        if (!m_view->m_blocks.empty())
            return;
        QPainter p(this);
        p.fillRect(rect(), palette().color(QPalette::Button));
        QFont font = QApplication::font();
        if (const QNAppFonts* fonts = QNAppFonts::Installed())
            font = fonts->Caption();
        p.setFont(font);
        // One centred line; a narrow pane wraps it rather than cutting it at both ends.
        p.drawText(rect().adjusted(8, 0, -8, 0), Qt::AlignCenter | Qt::TextWordWrap,
                   LabelText(XercesLabelFile::Instance().GetLabel("UIViewNoSelection")));
    }
    void wheelEvent(QWheelEvent* event) override { m_view->wheelEvent(event); }

private:
    QNMetadataView* m_view;
};

QNMetadataView::QNMetadataView(QWidget* parent) : QWidget(parent)
{
    g_instance = this;
    setFocusPolicy(Qt::TabFocus);
    m_client = new Client(this);
    m_bar = new QScrollBar(Qt::Vertical, this);
    m_bar->hide();
    AttachScrollBar(m_bar);
    PlaceClient();
}

QNMetadataView::~QNMetadataView()
{
    // The block objects belong to the tree; only their windows go.
    for (QNMetadataBlock* block : m_blocks)
        if (block)
            block->DestroyWindow();
    m_blocks.clear();
    if (g_instance == this)
        g_instance = nullptr;
}

QNMetadataView* QNMetadataView::Instance() { return g_instance; }

int QNMetadataView::GetContentHeight()
{
    int height = 0;
    for (QNMetadataBlock* block : m_blocks)
        if (block)
            height += block->GetCurrentHeight();
    return height;
}

void QNMetadataView::ShowBlocks(std::vector<QNMetadataBlock*> blocks)
{
    // The old windows go first. The list comes in by value, so even a call with ShownBlocks()
    // survives the clearing of m_blocks.
    ClearBlocks();
    m_blocks = std::move(blocks);
    // Null entries are dropped here, which lets the loop below use each block without a test.
    m_blocks.erase(std::remove(m_blocks.begin(), m_blocks.end(), nullptr), m_blocks.end());
    // The windows are created already stacked: with heights 100 and 60 the first starts at y 0 and
    // the second at y 100. LayoutBlocks then corrects for scrolling and for the bar.
    QRect r = m_client->rect();
    for (QNMetadataBlock* block : m_blocks) {
        r.setHeight(block->GetCurrentHeight());
        block->CreateInParent(m_client, r);
        block->SetEditable(m_editable);
        if (block->Window())
            QNBlockEvent::Post(block->Window(), QNBlockEvent::BlockReload);
        r.translate(0, block->GetCurrentHeight());
    }
    LayoutBlocks();
}

void QNMetadataView::InsertBlock(QNMetadataBlock* block, unsigned index)
{
    if (!block)
        return;
    // The window is created at the top of the client, and LayoutBlocks moves it to its place.
    // Unlike ShowBlocks, this neither hands on the edit state nor posts a reload.
    QRect r = m_client->rect();
    r.setHeight(block->GetCurrentHeight());
    block->CreateInParent(m_client, r);
    if (index < m_blocks.size())
        m_blocks.insert(m_blocks.begin() + index, block);
    else
        m_blocks.push_back(block);
    LayoutBlocks();
}

bool QNMetadataView::RemoveBlock(QNMetadataBlock* block)
{
    const auto it = std::find(m_blocks.begin(), m_blocks.end(), block);
    if (it == m_blocks.end())
        return false;
    block->DestroyWindow();
    m_blocks.erase(it);
    LayoutBlocks();
    return true;
}

void QNMetadataView::ClearBlocks()
{
    // The list is swapped out before the windows are destroyed, so whatever looks at m_blocks
    // meanwhile finds it empty instead of half torn down.
    std::vector<QNMetadataBlock*> blocks;
    blocks.swap(m_blocks);
    for (QNMetadataBlock* block : blocks)
        if (block)
            block->DestroyWindow();
    LayoutBlocks();
}

void QNMetadataView::PlaceClient()
{
    const int barWidth = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    m_bar->setGeometry(width() - barWidth, 0, barWidth, height());
    m_bar->setVisible(m_scrollBarShown);
    // The client gives up the bar's width while the bar is shown: a view 300 wide with a 16 wide
    // bar leaves 284. The clamp keeps a very narrow view from producing a negative width.
    m_client->setGeometry(0, 0, std::max(0, width() - (m_scrollBarShown ? barWidth : 0)), height());
}

void QNMetadataView::LayoutBlocks()
{
    // The first decision about the bar rests on the heights the blocks report before this pass. It
    // has to precede the loop, because the bar changes the client width the blocks are laid out
    // for.
    UpdateScrollInfo();
    const bool shown = !ContentFits();
    if (shown != m_scrollBarShown) {
        m_scrollBarShown = shown;
        PlaceClient();
    }
    // Scrolling shifts the blocks, not the client: at scroll position 50 the first block starts at
    // y -50.
    int y = -ScrollPosition();
    const int width = m_client->width();
    int needed = 0;
    bool heightsChanged = false;
    for (QNMetadataBlock* block : m_blocks) {
        if (!block || !block->Window())
            continue;
        const int height = block->GetCurrentHeight();
        block->Window()->setGeometry(0, y, width, height);
        // The block lays its controls out for its width now (the resize event may be merged
        // away when the size did not change).
        block->LayOut(width, height);
        // A block whose wrapped texts need other heights at this width has changed its own.
        if (block->GetCurrentHeight() != height) {
            heightsChanged = true;
            block->Window()->setGeometry(0, y, width, block->GetCurrentHeight());
        }
        needed = std::max(needed, block->GetMinimumWidth());
        y += block->GetCurrentHeight();
    }
    if (heightsChanged) {
        UpdateScrollInfo();
        // The new heights call for the scroll bar (or no longer do): the blocks take the
        // client's new width once more.
        if (!ContentFits() != m_scrollBarShown && !m_relayingOut) {
            m_scrollBarShown = !m_scrollBarShown;
            PlaceClient();
            // The flag allows one nested pass. Without it, blocks that fit without the bar but not
            // with it, or the reverse, could switch it back and forth without end. The nested pass
            // also reports the width and repaints, so the outer one returns.
            m_relayingOut = true;
            LayoutBlocks();
            m_relayingOut = false;
            return;
        }
    }
    // The view asks for the width its widest block needs (and the scroll bar beside it).
    const int minimum = needed > 0 ? needed + style()->pixelMetric(QStyle::PM_ScrollBarExtent) : 0;
    // Reported only on a real change, so a listener that resizes the view in response does not set
    // off an endless round of layouts.
    if (minimum != m_minimumWidth) {
        m_minimumWidth = minimum;
        updateGeometry();
        emit MinimumWidthChanged(minimum);
    }
    m_client->update();
}

QSize QNMetadataView::minimumSizeHint() const { return QSize(m_minimumWidth, 0); }

QSize QNMetadataView::sizeHint() const
{
    // GetContentHeight comes from the scroll helper's interface and is not const, though it only
    // adds up heights here.
    return QSize(m_minimumWidth, std::max(0, const_cast<QNMetadataView*>(this)->GetContentHeight()));
}

int QNMetadataView::IndexOfBlock(const QNMetadataBlock* block) const
{
    const auto it = std::find(m_blocks.begin(), m_blocks.end(), block);
    return static_cast<int>(it - m_blocks.begin());
}

bool QNMetadataView::AreAllBlocksUnchanged() const
{
    return std::all_of(m_blocks.begin(), m_blocks.end(),
                       [](QNMetadataBlock* b) { return !b || b->IsUnchanged(); });
}

void QNMetadataView::SaveAllBlocks()
{
    // A copy is walked, so a change to the shown list during a save cannot invalidate the loop.
    const std::vector<QNMetadataBlock*> blocks = m_blocks;
    for (QNMetadataBlock* block : blocks)
        if (block && !block->IsUnchanged())
            block->SaveChanges();
}

void QNMetadataView::RevertAllBlocks()
{
    const std::vector<QNMetadataBlock*> blocks = m_blocks;
    for (QNMetadataBlock* block : blocks)
        if (block && !block->IsUnchanged())
            block->RevertChanges();
}

void QNMetadataView::HandleBlockEvent(int message)
{
    switch (message) {
    case QNBlockEvent::BlocksRelayout:
        LayoutBlocks();
        break;
    case QNBlockEvent::BlockChanged:
    case QNBlockEvent::BlockSaved:
    case QNBlockEvent::BlockReverted:
        // The header bar gets the message posted, while the BlockSaved signal below goes out
        // directly from this call. Without a header bar the relay is skipped, but the signal is
        // still emitted.
        if (m_headerBar)
            QNBlockEvent::Post(m_headerBar, static_cast<QNBlockEvent::Message>(message));
        if (message == QNBlockEvent::BlockSaved)
            emit BlockSaved();
        break;
    default:
        break;
    }
}

bool QNMetadataView::event(QEvent* event)
{
    if (const int message = QNBlockEvent::MessageOf(event)) {
        HandleBlockEvent(message);
        return true;
    }
    return QWidget::event(event);
}

void QNMetadataView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The client must have its new size first, since LayoutBlocks reads the block width from it.
    PlaceClient();
    LayoutBlocks();
    if (m_headerBar)
        QMetaObject::invokeMethod(m_headerBar, "PlaceButtons", Qt::DirectConnection);
}

void QNMetadataView::wheelEvent(QWheelEvent* event)
{
    OnMouseWheel(event->angleDelta().y());
    // Accepting keeps the wheel event from travelling on to the parent widget.
    event->accept();
}
