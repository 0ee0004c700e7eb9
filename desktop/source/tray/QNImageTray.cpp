/*
 * Lays out a scrollable grid of picture cells and keeps its scroll bar, notice and position in
 * step. Resizes come in through viewportEvent and OnSize, a loader's additions through
 * QueueLayout; both end in LayoutTray, which turns the client size and the number of visible
 * entries into columns, rows and a scroll range. VScroll moves the position for scroll commands,
 * scrollContentsBy for the bar itself, both within that range. The entry lists and the layout
 * numbers are shared under TrayListLock, and the scroll bar and viewport are changed after it is
 * released.
 */
#include "tray/QNImageTray.h"

#include "model/exceptions/DebugSink.h"
#include "core/ImageManager.h"
#include "model/exceptions/QNException.h"
#include "xml/XercesConfigurationFile.h"
#include "xml/XercesLabelFile.h"
#include "controls/ControlId.h"
#include "text/LabelFormatter.h"
#include "tray/QNRefreshablePanel.h"
#include "system/QNFreedMemory.h"

#include <QScrollBar>
#include <QTimer>

#include <algorithm>
#include <memory>

// The tray's construction, layout, scrolling and events. Its other parts: the entries and the
// selection (QNImageTraySelection.cpp), painting and the mouse (QNImageTrayPaint.cpp), the menu
// and its commands (QNImageTrayMenu.cpp), thumbnails, loaders and the watcher
// (QNImageTrayLoading.cpp).

namespace {

using Lock = std::lock_guard<std::recursive_mutex>;

QNImageTray* g_tray = nullptr;

} // namespace

// ---- Events ----------------------------------------------------------------------------

QEvent::Type QNImageTray::RepaintEvent::EventType()
{
    // Registered once for the whole run; without the static each call would take a new number and
    // event() would never recognise a posted event.
    static const int type = QEvent::registerEventType();
    return static_cast<QEvent::Type>(type);
}

QNImageTray::RepaintEvent::RepaintEvent(int visibleCount, bool last)
    : QEvent(EventType()), m_visibleCount(visibleCount), m_last(last)
{
}

QEvent::Type QNImageTray::FolderChangedEvent::EventType()
{
    static const int type = QEvent::registerEventType();
    return static_cast<QEvent::Type>(type);
}

QNImageTray::FolderChangedEvent::FolderChangedEvent(unsigned generation)
    : QEvent(EventType()), m_generation(generation)
{
}

// ---- Construction ----------------------------------------------------------------------

QNImageTray::QNImageTray(QWidget* parent) : QAbstractScrollArea(parent)
{
    setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Qt no longer clears the viewport before painting, so the paint code has to cover every pixel
    // itself.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    viewport()->setCursor(Qt::ArrowCursor);
    setFocusPolicy(Qt::ClickFocus);
    verticalScrollBar()->setSingleStep(LineStep);
    try {
        m_windowsSelectionStyle = XercesConfigurationFile::Instance().GetBool("WindowsSelectionStyle");
    } catch (const QNException& e) {
        QN::DebugOutput("Image tray: WindowsSelectionStyle not read: " + e.GetMessage());
    }
    m_panelRefresh = new QTimer(this);
    m_panelRefresh->setSingleShot(true);
    connect(m_panelRefresh, &QTimer::timeout, this, [this] {
        m_lastPanelRefresh.start();
        RefreshAllPanels();
    });
    m_loaderRepaint = new QTimer(this);
    m_loaderRepaint->setSingleShot(true);
    connect(m_loaderRepaint, &QTimer::timeout, this, [this] { RepaintForLoader(); });
    m_queuedLayout = new QTimer(this);
    m_queuedLayout->setSingleShot(true);
    connect(m_queuedLayout, &QTimer::timeout, this, [this] { RunQueuedLayout(); });
    // The completion callback holds this and the decoder works on m_thumbnails, so the destructor
    // drops the decoder while both are intact.
    m_decoder = std::make_unique<TrayThumbnailDecoder>(
        m_thumbnails, [](long id) { return DecodeThumbnail(id); }, [this] { OnThumbnailsDecoded(); });
    g_tray = this;
    QNImageTrayTarget::SetCurrent(this);
}

QNImageTray::~QNImageTray()
{
    StopFolderWatcher();
    StopThumbnailLoader();
    m_decoder.reset();
    std::size_t dropped = 0;
    {
        Lock lock(TrayListLock());
        dropped = m_visible.size() + m_hidden.size();
        // Swapping with an empty vector gives the memory back at once; clear would keep the
        // capacity.
        std::vector<TrayEntry>().swap(m_visible);
        std::vector<TrayEntry>().swap(m_hidden);
    }
    QNFreedMemory::ReleaseSoonAfter(dropped);
    // A tray created later may have taken this place already; it is left alone.
    if (QNImageTrayTarget::Current() == this)
        QNImageTrayTarget::SetCurrent(nullptr);
    if (g_tray == this)
        g_tray = nullptr;
}

QNImageTray* QNImageTray::Instance() { return g_tray; }

bool QNImageTray::Create(const QRect& rect, QWidget* parent, int controlId)
{
    if (!parent)
        return false;
    // setParent hides the widget, so show has to come after it.
    if (parentWidget() != parent)
        setParent(parent);
    ControlId::Set(this, controlId);
    setGeometry(rect);
    show();
    OnSize();
    return true;
}

// Only stores the mode; the notice follows at the next LayoutTray.
void QNImageTray::SetMode(int mode) { m_mode = mode; }

std::recursive_mutex& QNImageTray::TrayListLock()
{
    // Recursive, because a thread that holds the lock may call the getters, which lock again.
    static std::recursive_mutex lock;
    return lock;
}

QNStopEvent& QNImageTray::LoaderStopEvent()
{
    static QNStopEvent event;
    return event;
}

// ---- Layout ----------------------------------------------------------------------------

QString QNImageTray::NoticeFor(bool hiddenNotEmpty) const
{
    XercesLabelFile& labels = XercesLabelFile::Instance();
    switch (m_mode) {
    case 2:
        return LabelText(hiddenNotEmpty ? labels.GetLabel("UITrayTrayImagesHiddenCheck")
                                        : labels.GetLabel("UITrayTrayNoImagesCheck"));
    case 3:
        return LabelText(hiddenNotEmpty ? labels.GetLabel("UITrayTrayImagesHiddenCatalogue")
                                        : labels.GetLabel("UITrayTrayNoImagesCatalogue"));
    case 4:
        return LabelText(hiddenNotEmpty ? labels.GetLabel("UITrayTrayImagesHiddenSearch")
                                        : labels.GetLabel("UITrayTrayNoImagesSearch"));
    case 5: {
        if (hiddenNotEmpty)
            return LabelText(labels.GetLabel("UITrayTrayImagesHiddenBrowse"));
        bool accepted = false;
        try {
            accepted = ImageManager::Instance().AnyImageWithStatus(1);
        } catch (const QNException& e) {
            QN::DebugOutput("Image tray: accepted pictures not looked up: " + e.GetMessage());
        }
        return LabelText(accepted ? labels.GetLabel("UITrayTrayNoSelectedImagesBrowse")
                                      : labels.GetLabel("UITrayTrayNoImagesBrowse"));
    }
    default:
        // The main menu and unknown modes keep the notice as it is.
        Lock lock(TrayListLock());
        return m_notice;
    }
}

// Works in three steps: read whether the lists are empty, fetch the notice with the lock released,
// then compute the numbers under the lock and copy them out for the scroll bar. With redraw false
// the caller sees to the painting.
void QNImageTray::LayoutTray(bool redraw)
{
    bool visibleEmpty = false;
    bool hiddenNotEmpty = false;
    {
        Lock lock(TrayListLock());
        visibleEmpty = m_visible.empty();
        hiddenNotEmpty = !m_hidden.empty();
    }
    // The label (and for Browse mode a count from the catalogue) outside the lock.
    const QString notice = visibleEmpty ? NoticeFor(hiddenNotEmpty) : QString();

    int range = 0;
    int page = 0;
    int pos = 0;
    {
        Lock lock(TrayListLock());
        // Another thread may have filled the list while the lock was free; the notice is then
        // dropped.
        m_notice = m_visible.empty() ? notice : QString();
        // At least one column, so the divisions below cannot be by zero. A width of 500 with cells
        // of 120 gives 4 columns, and 10 pictures then take 10 / 4 + 1 = 3 rows.
        m_columnCount = m_clientWidth > m_cellWidth ? m_clientWidth / m_cellWidth : 1;
        const int count = static_cast<int>(m_visible.size());
        m_rowCount = count / m_columnCount + (count % m_columnCount ? 1 : 0);
        m_contentHeight = m_rowCount * m_cellHeight;
        m_fitsClient = m_clientHeight >= m_contentHeight;
        if (m_fitsClient) {
            m_pageHeight = 0;
            m_scrollPos = 0;
        } else {
            m_pageHeight = m_clientHeight;
            // A shorter content pulls the position back: content 900 in a client height of 300
            // allows 600 at most, so 700 becomes 600.
            m_scrollPos = std::min(m_scrollPos, m_contentHeight - m_clientHeight);
        }
        range = m_fitsClient ? 0 : m_contentHeight - m_pageHeight;
        page = m_pageHeight;
        pos = m_scrollPos;
    }
    ApplyScrollBar(range, page, pos);
    if (redraw) {
        RepaintNow();
        RefreshAllPanels();
    }
}

void QNImageTray::ApplyScrollBar(int range, int page, int pos)
{
    // The scroll bar's range is the largest position (the content height less the page).
    QScrollBar* bar = verticalScrollBar();
    // setRange can change the bar's value before setValue sets the final one; the flag keeps
    // scrollContentsBy from taking that passing value into m_scrollPos.
    m_settingScrollBar = true;
    bar->setPageStep(std::max(page, 1));
    bar->setRange(0, range);
    bar->setValue(pos);
    m_settingScrollBar = false;
}

void QNImageTray::QueueLayout()
{
    // The flag stays up until RunQueuedLayout clears it, so requests made meanwhile, from
    // whichever thread, merge into one layout.
    if (m_layoutQueued.exchange(true))
        return;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // A loader appends all the time: its layouts (the scroll bar) come once an interval.
            const qint64 since = m_lastQueuedLayout.isValid() ? m_lastQueuedLayout.elapsed() : LoaderRepaintMs;
            if (since < LoaderRepaintMs) {
                if (!m_queuedLayout->isActive())
                    m_queuedLayout->start(static_cast<int>(LoaderRepaintMs - since));
                return;
            }
            RunQueuedLayout();
        },
        Qt::QueuedConnection);
}

void QNImageTray::RunQueuedLayout()
{
    m_lastQueuedLayout.start();
    // Cleared before the layout: an entry added while LayoutTray runs then queues another layout
    // instead of being missed.
    m_layoutQueued = false;
    LayoutTray(false);
}

void QNImageTray::RepaintNow()
{
    if (viewport()->isVisible())
        viewport()->repaint();
    else
        viewport()->update();
}

void QNImageTray::OnSize()
{
    {
        Lock lock(TrayListLock());
        m_clientWidth = viewport()->width();
        m_clientHeight = viewport()->height();
    }
    LayoutTray(false);
}

int QNImageTray::TrayHitTest(int x, int y) const
{
    Lock lock(TrayListLock());
    if (x < 0 || x > m_clientWidth || y < 0 || y > m_clientHeight)
        return -1;
    // Cells 120 wide and 100 high, 4 columns, position 250: the point (130, 60) falls in row 310 /
    // 100 = 3 and column 1, which is index 13.
    const int row = (y + m_scrollPos) / m_cellHeight;
    if (row >= m_rowCount)
        return -1;
    const int column = x / m_cellWidth;
    const int index = column + row * m_columnCount;
    // Rejects the strip to the right of the last column, whose index would belong to the next row,
    // and the unused cells of the last row.
    if (column < m_columnCount && index < static_cast<int>(m_visible.size()))
        return index;
    return -1;
}

void QNImageTray::VScroll(ScrollCode code, int trackPos)
{
    int newPos = 0;
    int move = 0;
    {
        Lock lock(TrayListLock());
        switch (code) {
        case LineUp:
            move = -m_lineStep;
            break;
        case LineDown:
            move = m_lineStep;
            break;
        case PageUp:
            move = -m_pageHeight;
            break;
        case PageDown:
            move = m_pageHeight;
            break;
        case ThumbTrack:
            move = trackPos - m_scrollPos;
            break;
        default:
            return;
        }
        const int top = m_fitsClient ? 0 : std::max(0, m_contentHeight - m_pageHeight);
        // Page down from 550 with content 900 and page 300: 850 is cut to 600, so the view moves
        // by 50.
        newPos = std::clamp(m_scrollPos + move, 0, top);
        move = newPos - m_scrollPos;
        if (move == 0)
            return;
        m_scrollPos = newPos;
    }
    m_settingScrollBar = true;
    verticalScrollBar()->setValue(newPos);
    m_settingScrollBar = false;
    // Shifts the pixels already painted, so Qt asks only for the strip that comes into view;
    // moving down shifts them up, hence the minus.
    viewport()->scroll(0, -move);
}

void QNImageTray::scrollContentsBy(int, int)
{
    if (m_settingScrollBar)
        return;
    // The user moved the scroll bar itself (arrows, page areas, thumb).
    const int value = verticalScrollBar()->value();
    int move = 0;
    {
        Lock lock(TrayListLock());
        const int top = m_fitsClient ? 0 : std::max(0, m_contentHeight - m_pageHeight);
        const int newPos = std::clamp(value, 0, top);
        move = newPos - m_scrollPos;
        m_scrollPos = newPos;
    }
    if (move != 0)
        viewport()->scroll(0, -move);
}

// ---- Events ----------------------------------------------------------------------------

bool QNImageTray::event(QEvent* e)
{
    if (e->type() == RepaintEvent::EventType()) {
        const auto* repaint = static_cast<RepaintEvent*>(e);
        OnTrayRepaint(repaint->VisibleCount(), repaint->IsLast());
        return true;
    }
    if (e->type() == FolderChangedEvent::EventType()) {
        OnFolderChanged(static_cast<FolderChangedEvent*>(e)->Generation());
        return true;
    }
    return QAbstractScrollArea::event(e);
}

bool QNImageTray::viewportEvent(QEvent* e)
{
    if (e->type() == QEvent::Resize) {
        OnSize();
        // False lets the viewport handle its own resize as well. The layout follows the viewport,
        // not the tray, because showing or hiding the scroll bar changes only the viewport's
        // width.
        return false;
    }
    return QAbstractScrollArea::viewportEvent(e);
}

void QNImageTray::resizeEvent(QResizeEvent* e) { QAbstractScrollArea::resizeEvent(e); }

// ---- Layout numbers --------------------------------------------------------------------

int QNImageTray::ClientWidth() const
{
    // Each getter locks for one number only; a caller that needs several from the same moment must
    // hold TrayListLock around the calls.
    Lock lock(TrayListLock());
    return m_clientWidth;
}

int QNImageTray::ClientHeight() const
{
    Lock lock(TrayListLock());
    return m_clientHeight;
}

int QNImageTray::ColumnCount() const
{
    Lock lock(TrayListLock());
    return m_columnCount;
}

int QNImageTray::RowCount() const
{
    Lock lock(TrayListLock());
    return m_rowCount;
}

int QNImageTray::ContentHeight() const
{
    Lock lock(TrayListLock());
    return m_contentHeight;
}

bool QNImageTray::FitsClient() const
{
    Lock lock(TrayListLock());
    return m_fitsClient;
}

int QNImageTray::PageHeight() const
{
    Lock lock(TrayListLock());
    return m_pageHeight;
}

int QNImageTray::ScrollPos() const
{
    Lock lock(TrayListLock());
    return m_scrollPos;
}

int QNImageTray::AnchorIndex() const
{
    Lock lock(TrayListLock());
    return m_anchorIndex;
}

bool QNImageTray::AnchorSelected() const
{
    Lock lock(TrayListLock());
    return m_anchorSelected;
}

QString QNImageTray::Notice() const
{
    Lock lock(TrayListLock());
    // The copy is made before the lock is released, so a layout cannot change it midway.
    return m_notice;
}
