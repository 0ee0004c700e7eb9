#include "tray/QNImageTray.h"

#include "core/DebugSink.h"
#include "core/Image.h"
#include "core/ImageManager.h"
#include "core/ImageRecord.h"
#include "core/QNException.h"
#include "core/Storage.h"
#include "core/Xerces/XercesConfigurationFile.h"
#include "core/Xerces/XercesLabelFile.h"
#include "imaging/RasterImage.h"
#include "imaging/ThumbnailMaker.h"
#include "controls/ControlId.h"
#include "tray/ImageFileHelpers.h"
#include "controls/LabelFormatter.h"
#include "controls/QNAppFonts.h"
#include "commands/QNCommandIds.h"
#include "controls/QNFrameInterface.h"
#include "commands/QNCommandTarget.h"
#include "system/QNMainWindow.h"
#include "tray/QNFolderWatcher.h"
#include "tray/QNImageDetailsDialog.h"
#include "tray/QNMemDC.h"
#include "tray/QNRefreshablePanel.h"
#include "tray/QNTrayLoader.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QThread>
#include <QTimer>
#include <QWheelEvent>
#include <qdrawutil.h>

#include <algorithm>
#include <climits>
#include <filesystem>
#include <memory>
#include <tuple>

namespace {

using Lock = std::lock_guard<std::recursive_mutex>;

QNImageTray* g_tray = nullptr;

// The worker slots: at most one loader (either kind) and one watcher. User-interface thread.
std::unique_ptr<QNTrayLoader> g_loader;
std::unique_ptr<QNFolderWatcher> g_watcher;
Image* g_watchedImage = nullptr;
// Changes whenever the watcher stops or starts, so that a change reported by an earlier
// watcher (still queued) is dropped.
unsigned g_watchGeneration = 0;

bool OnUiThread(const QObject* object)
{
    return QThread::currentThread() == object->thread();
}

// The wait cursor while an object lives.
class WaitCursor {
public:
    WaitCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QGuiApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

QNFrameInterface* MainFrameOf(const QWidget* widget)
{
    if (widget)
        if (auto* frame = dynamic_cast<QNFrameInterface*>(widget->window()))
            return frame;
    return dynamic_cast<QNFrameInterface*>(QNMainWindow::Get());
}

QFont CaptionFont()
{
    if (const QNAppFonts* fonts = QNAppFonts::Installed())
        return fonts->Caption();
    QFont font = QApplication::font();
    font.setPointSize(14);
    return font;
}

// The sort key of a date: its six parts in order, an unknown part above every known value.
// Lexicographic order on this key is a total order that agrees with DateTime::IsBefore
// wherever that is defined, so both directions are strict weak orderings.
using DateKey = std::tuple<int, int, int, int, int, int>;

DateKey KeyOf(const DateTime& d)
{
    auto part = [](int v) { return v == DateTime::Unknown ? INT_MAX : v; };
    return DateKey{part(d.GetYear()),  part(d.GetMonth()),  part(d.GetDay()),
                   part(d.GetHour()), part(d.GetMinute()), part(d.GetSecond())};
}

const DateTime* DateOf(const Image* image, int kind)
{
    const ImageRecord* record = image ? image->GetRecord() : nullptr;
    if (!record)
        return nullptr;
    switch (kind) {
    case QNImageTray::SortCreatedAscending:
    case QNImageTray::SortCreatedDescending:
        return &record->GetCreationDateTime();
    case QNImageTray::SortImportedAscending:
    case QNImageTray::SortImportedDescending:
        return &record->GetImportDateTime();
    default:
        return &record->GetModifiedDateTime();
    }
}

long long AreaOf(const Image* image)
{
    const ImageRecord* record = image ? image->GetRecord() : nullptr;
    return record ? static_cast<long long>(record->GetWidth()) * record->GetHeight() : 0;
}

bool IsOutsideRepository(const Image* image)
{
    const Storage* storage = image ? image->GetStorage() : nullptr;
    return storage && !storage->IsRepository();
}

bool IsComplete(const Image* image)
{
    const ImageRecord* record = image ? image->GetRecord() : nullptr;
    return record && record->GetCataloguingComplete();
}

} // namespace

// ---- Events ----------------------------------------------------------------------------

QEvent::Type QNImageTray::RepaintEvent::EventType()
{
    static const int type = QEvent::registerEventType();
    return static_cast<QEvent::Type>(type);
}

QNImageTray::RepaintEvent::RepaintEvent(int visibleCount)
    : QEvent(EventType()), m_visibleCount(visibleCount)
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
    {
        Lock lock(TrayListLock());
        m_visible.clear();
        m_hidden.clear();
    }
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
    if (parentWidget() != parent)
        setParent(parent);
    ControlId::Set(this, controlId);
    setGeometry(rect);
    show();
    OnSize();
    return true;
}

void QNImageTray::SetMode(int mode) { m_mode = mode; }

std::recursive_mutex& QNImageTray::TrayListLock()
{
    static std::recursive_mutex lock;
    return lock;
}

QNStopEvent& QNImageTray::LoaderStopEvent()
{
    static QNStopEvent event;
    return event;
}

QNStopEvent& QNImageTray::WatcherStopEvent()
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
        int accepted = 0;
        try {
            accepted = ImageManager::Instance().CountImagesByStatus(1);
        } catch (const QNException& e) {
            QN::DebugOutput("Image tray: accepted pictures not counted: " + e.GetMessage());
        }
        return LabelText(accepted > 0 ? labels.GetLabel("UITrayTrayNoSelectedImagesBrowse")
                                      : labels.GetLabel("UITrayTrayNoImagesBrowse"));
    }
    default:
        // The main menu and unknown modes keep the notice as it is.
        Lock lock(TrayListLock());
        return m_notice;
    }
}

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
        m_notice = m_visible.empty() ? notice : QString();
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
    m_settingScrollBar = true;
    bar->setPageStep(std::max(page, 1));
    bar->setRange(0, range);
    bar->setValue(pos);
    m_settingScrollBar = false;
}

void QNImageTray::QueueLayout()
{
    if (m_layoutQueued.exchange(true))
        return;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_layoutQueued = false;
            LayoutTray(false);
        },
        Qt::QueuedConnection);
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
    const int row = (y + m_scrollPos) / m_cellHeight;
    if (row >= m_rowCount)
        return -1;
    const int column = x / m_cellWidth;
    const int index = column + row * m_columnCount;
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
        newPos = std::clamp(m_scrollPos + move, 0, top);
        move = newPos - m_scrollPos;
        if (move == 0)
            return;
        m_scrollPos = newPos;
    }
    m_settingScrollBar = true;
    verticalScrollBar()->setValue(newPos);
    m_settingScrollBar = false;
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

// ---- Counts and selection --------------------------------------------------------------

int QNImageTray::GetTotalCount() const
{
    Lock lock(TrayListLock());
    return static_cast<int>(m_visible.size() + m_hidden.size());
}

int QNImageTray::GetVisibleCount() const
{
    Lock lock(TrayListLock());
    return static_cast<int>(m_visible.size());
}

int QNImageTray::GetHiddenCount() const
{
    Lock lock(TrayListLock());
    return static_cast<int>(m_hidden.size());
}

int QNImageTray::GetSelectedCount() const
{
    Lock lock(TrayListLock());
    return static_cast<int>(std::count_if(m_visible.begin(), m_visible.end(),
                                          [](const TrayEntry& e) { return e.selected; }));
}

std::vector<Image*> QNImageTray::SelectedImages() const
{
    Lock lock(TrayListLock());
    std::vector<Image*> images;
    for (const TrayEntry& e : m_visible)
        if (e.selected)
            images.push_back(e.image);
    return images;
}

Image* QNImageTray::CurrentImage() const
{
    Lock lock(TrayListLock());
    const int n = GetSelectedCount();
    if (m_anchorSelected && n > 0 && m_anchorIndex >= 0 &&
        m_anchorIndex < static_cast<int>(m_visible.size()))
        return m_visible[static_cast<size_t>(m_anchorIndex)].image;
    if (n == 1)
        for (const TrayEntry& e : m_visible)
            if (e.selected)
                return e.image;
    return nullptr;
}

std::vector<Image*> QNImageTray::VisibleImages() const
{
    Lock lock(TrayListLock());
    std::vector<Image*> images;
    for (const TrayEntry& e : m_visible)
        images.push_back(e.image);
    return images;
}

std::vector<Image*> QNImageTray::HiddenImages() const
{
    Lock lock(TrayListLock());
    std::vector<Image*> images;
    for (const TrayEntry& e : m_hidden)
        images.push_back(e.image);
    return images;
}

void QNImageTray::SetSelected(int index, bool selected)
{
    Lock lock(TrayListLock());
    if (index >= 0 && index < static_cast<int>(m_visible.size()))
        m_visible[static_cast<size_t>(index)].selected = selected;
}

bool QNImageTray::IsSelected(int index) const
{
    Lock lock(TrayListLock());
    return index >= 0 && index < static_cast<int>(m_visible.size()) &&
           m_visible[static_cast<size_t>(index)].selected;
}

void QNImageTray::SelectAll(bool redraw)
{
    {
        Lock lock(TrayListLock());
        for (TrayEntry& e : m_visible)
            e.selected = true;
    }
    if (redraw) {
        RepaintNow();
        RefreshAllPanels();
    }
}

void QNImageTray::DeselectAllUnlocked()
{
    for (TrayEntry& e : m_visible)
        e.selected = false;
    m_anchorIndex = -1;
    m_anchorSelected = false;
}

void QNImageTray::DeselectAll(bool redraw)
{
    {
        Lock lock(TrayListLock());
        DeselectAllUnlocked();
    }
    if (redraw) {
        RepaintNow();
        RefreshAllPanels();
    }
}

void QNImageTray::InvertSelection(bool redraw)
{
    {
        Lock lock(TrayListLock());
        for (TrayEntry& e : m_visible)
            e.selected = !e.selected;
        m_anchorIndex = -1;
        m_anchorSelected = false;
    }
    if (redraw) {
        RepaintNow();
        RefreshAllPanels();
    }
}

// ---- Hide, show, remove ----------------------------------------------------------------

void QNImageTray::HideSelected()
{
    {
        Lock lock(TrayListLock());
        std::vector<TrayEntry> keep;
        for (TrayEntry& e : m_visible) {
            if (e.selected) {
                e.selected = false;
                m_hidden.push_back(std::move(e));
            } else {
                keep.push_back(std::move(e));
            }
        }
        m_visible = std::move(keep);
        m_anchorIndex = -1;
        m_anchorSelected = false;
    }
    LayoutTray(true);
}

void QNImageTray::HideNotSelected()
{
    {
        Lock lock(TrayListLock());
        std::vector<TrayEntry> keep;
        for (TrayEntry& e : m_visible) {
            if (!e.selected)
                m_hidden.push_back(std::move(e));
            else
                keep.push_back(std::move(e));
        }
        m_visible = std::move(keep);
        m_anchorSelected = false;
    }
    LayoutTray(true);
}

void QNImageTray::ShowAll()
{
    {
        Lock lock(TrayListLock());
        for (TrayEntry& e : m_hidden) {
            e.selected = false;
            m_visible.push_back(std::move(e));
        }
        m_hidden.clear();
    }
    LayoutTray(true);
}

void QNImageTray::RemoveSelected(bool redraw)
{
    {
        Lock lock(TrayListLock());
        m_visible.erase(std::remove_if(m_visible.begin(), m_visible.end(),
                                       [](const TrayEntry& e) { return e.selected; }),
                        m_visible.end());
        m_anchorSelected = false;
    }
    LayoutTray(redraw);
}

void QNImageTray::Clear(bool redraw)
{
    {
        Lock lock(TrayListLock());
        m_visible.clear();
        m_hidden.clear();
        m_anchorSelected = false;
        m_anchorIndex = -1;
        m_paintedCount = 0;
    }
    // Thumbnails are kept only for what the tray lists: a cleared tray lets them go.
    m_decoder->Request({});
    m_thumbnails.Clear();
    LayoutTray(redraw);
}

void QNImageTray::ForgetImage(Image* image)
{
    StopWatchingImage(image);
    if (!image)
        return;
    bool removed = false;
    {
        Lock lock(TrayListLock());
        auto drop = [image, &removed](std::vector<TrayEntry>& list) {
            const auto end = std::remove_if(list.begin(), list.end(),
                                            [image](const TrayEntry& e) { return e.image == image; });
            removed = removed || end != list.end();
            list.erase(end, list.end());
        };
        drop(m_visible);
        drop(m_hidden);
        if (removed) {
            m_anchorIndex = -1;
            m_anchorSelected = false;
        }
    }
    if (removed)
        LayoutTray(true);
}

void QNImageTray::StopWatchingImage(const Image* image)
{
    if (image && g_watchedImage == image)
        StopFolderWatcher();
}

// ---- Cataloguing marks and sorting -----------------------------------------------------

void QNImageTray::MarkSelectedComplete()
{
    for (Image* image : SelectedImages())
        if (ImageRecord* record = image ? image->GetRecord() : nullptr)
            if (!record->GetCataloguingComplete())
                record->SetCataloguingComplete(true);
    RepaintNow();
}

void QNImageTray::MarkSelectedIncomplete()
{
    for (Image* image : SelectedImages())
        if (ImageRecord* record = image ? image->GetRecord() : nullptr)
            if (record->GetCataloguingComplete())
                record->SetCataloguingComplete(false);
    RepaintNow();
}

bool QNImageTray::AnySelected(bool complete)
{
    const QNImageTray* tray = Instance();
    if (!tray)
        return false;
    for (const Image* image : tray->SelectedImages())
        if (IsComplete(image) == complete)
            return true;
    return false;
}

bool QNImageTray::AnyOutsideRepository(const std::vector<Image*>& images)
{
    for (const Image* image : images)
        if (IsOutsideRepository(image))
            return true;
    return false;
}

void QNImageTray::SortTray(int kind, bool stable)
{
    if (kind < SortCreatedAscending || kind > SortAreaDescending)
        return;
    {
        Lock lock(TrayListLock());
        const bool byDate = kind <= SortModifiedDescending;
        const bool descending = kind % 2 == 0;
        // Entries with an unknown date are taken out, in their order, and go at the end.
        auto known = m_visible.end();
        if (byDate)
            known = std::stable_partition(m_visible.begin(), m_visible.end(), [kind](const TrayEntry& e) {
                const DateTime* d = DateOf(e.image, kind);
                return d && !d->IsUnknown();
            });

        // Keys computed once per entry: a total order, the reverse of it for descending.
        struct Keyed {
            DateKey date;
            long long area;
            size_t index;
        };
        std::vector<Keyed> keys;
        const size_t count = static_cast<size_t>(known - m_visible.begin());
        keys.reserve(count);
        for (size_t i = 0; i < count; ++i) {
            const Image* image = m_visible[i].image;
            keys.push_back(Keyed{byDate ? KeyOf(*DateOf(image, kind)) : DateKey{}, byDate ? 0 : AreaOf(image), i});
        }
        auto before = [byDate, descending](const Keyed& a, const Keyed& b) {
            if (byDate)
                return descending ? b.date < a.date : a.date < b.date;
            return descending ? b.area < a.area : a.area < b.area;
        };
        if (stable)
            std::stable_sort(keys.begin(), keys.end(), before);
        else
            std::sort(keys.begin(), keys.end(), before);

        std::vector<TrayEntry> sorted;
        sorted.reserve(m_visible.size());
        for (const Keyed& k : keys)
            sorted.push_back(std::move(m_visible[k.index]));
        for (auto it = known; it != m_visible.end(); ++it)
            sorted.push_back(std::move(*it));
        m_visible = std::move(sorted);
        m_anchorIndex = -1;
        m_anchorSelected = false;
    }
    RepaintNow();
}

// ---- Thumbnails ------------------------------------------------------------------------

TrayThumbnailCache::Picture QNImageTray::DecodeThumbnail(long imageId)
{
    try {
        ByteBuffer bytes;
        ImageManager::Instance().LoadThumbnail(bytes, imageId);
        if (bytes.GetSize() < 1)
            return {};
        const RasterImage decoded = ThumbnailMaker::Decode(bytes);
        if (!decoded.IsAllocated())
            return {};
        // The format the painter draws without converting.
        return std::make_shared<const QImage>(decoded.GetImage().convertToFormat(QImage::Format_RGB32));
    } catch (const QNException& e) {
        QN::DebugOutput("Image tray: thumbnail of picture " + std::to_string(imageId) +
                        " not decoded: " + e.GetMessage());
    } catch (const std::exception& e) {
        QN::DebugOutput(std::string("Image tray: thumbnail not decoded: ") + e.what());
    }
    return {};
}

void QNImageTray::CacheThumbnail(Image* image)
{
    const long id = image ? image->GetImageId() : -1;
    if (id > 0)
        m_thumbnails.Insert(id, DecodeThumbnail(id));
}

bool QNImageTray::ThumbnailsPending() const { return m_decoder && !m_decoder->Idle(); }

void QNImageTray::OnThumbnailsDecoded()
{
    // On the worker thread: one queued repaint for however many pictures came in meanwhile.
    if (m_decodedUpdateQueued.exchange(true))
        return;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_decodedUpdateQueued = false;
            viewport()->update();
        },
        Qt::QueuedConnection);
}

void QNImageTray::RequestThumbnailsUnlocked(int firstRow, int lastRow)
{
    const int count = static_cast<int>(m_visible.size());
    if (count == 0 || m_columnCount <= 0)
        return;
    // The margin: as many rows above and below as the screen holds, within what the cache
    // can keep beside the screen itself.
    const int screenRows = std::max(1, lastRow - firstRow);
    const std::size_t perCell = 100 * 100 * 4 + TrayThumbnailCache::MissingCost;
    const int cacheRows = static_cast<int>(m_thumbnails.Capacity() / perCell / static_cast<std::size_t>(m_columnCount));
    const int margin = std::max(0, std::min(screenRows, (cacheRows - screenRows) / 2));
    std::vector<long> wanted;
    auto want = [&](int row) {
        for (int column = 0; column < m_columnCount; ++column) {
            const int index = row * m_columnCount + column;
            if (index < 0 || index >= count)
                return;
            const long id = m_visible[static_cast<size_t>(index)].image->GetImageId();
            if (!m_thumbnails.Contains(id))
                wanted.push_back(id);
        }
    };
    for (int row = firstRow; row < lastRow; ++row)
        want(row);
    // Ahead first (the way a list is usually read), then behind.
    for (int row = lastRow; row < lastRow + margin; ++row)
        want(row);
    for (int row = firstRow - 1; row >= firstRow - margin; --row)
        want(row);
    // Never more than the cache keeps: asking for more would evict what was just decoded.
    const std::size_t fits = std::max<std::size_t>(1, m_thumbnails.Capacity() / perCell);
    if (wanted.size() > fits)
        wanted.resize(fits);
    m_decoder->Request(std::move(wanted));
}

void QNImageTray::AddImageWithThumbnail(Image* image, bool redraw)
{
    if (!image)
        return;
    const bool uiThread = OnUiThread(this);
    // One picture added on the window's thread is drawn at once; a loader's many wait for
    // the worker, which decodes only what comes on screen.
    if (uiThread)
        CacheThumbnail(image);
    {
        Lock lock(TrayListLock());
        m_visible.emplace_back(image);
    }
    if (uiThread)
        LayoutTray(redraw);
    else
        QueueLayout();
}

void QNImageTray::AddImagesWithThumbnails(const std::vector<Image*>& images, bool redraw)
{
    if (!OnUiThread(this)) {
        QNImageTrayTarget::AddImagesWithThumbnails(images, redraw);
        return;
    }
    // Per picture only the entry: what lands below the screen costs no paint and no decode.
    bool onScreen = false;
    {
        Lock lock(TrayListLock());
        const int first = static_cast<int>(m_visible.size());
        for (Image* image : images)
            if (image)
                m_visible.emplace_back(image);
        if (static_cast<int>(m_visible.size()) == first)
            return;
        const int lastVisibleRow = (m_scrollPos + m_clientHeight) / std::max(1, m_cellHeight);
        onScreen = first / std::max(1, m_columnCount) <= lastVisibleRow;
    }
    LayoutTray(false);
    if (!redraw)
        return;
    if (onScreen)
        viewport()->update();
    RefreshPanelsSoon();
}

void QNImageTray::RefreshPanelsSoon()
{
    if (m_panelRefresh->isActive())
        return;
    const qint64 since = m_lastPanelRefresh.isValid() ? m_lastPanelRefresh.elapsed() : PanelRefreshMs;
    if (since >= PanelRefreshMs) {
        m_lastPanelRefresh.start();
        RefreshAllPanels();
    } else {
        m_panelRefresh->start(static_cast<int>(PanelRefreshMs - since));
    }
}

void QNImageTray::ReloadThumbnail(Image* image, bool redraw)
{
    CacheThumbnail(image);
    LayoutTray(redraw);
}

void QNImageTray::StoreThumbnail(RasterImage& picture, Image* image)
{
    if (!image || !image->GetRecord())
        return;
    ImageRecord* record = image->GetRecord();
    record->SetWidth(picture.GetWidth());
    record->SetHeight(picture.GetHeight());
    ThumbnailMaker::ShrinkToThumbnail(picture);
    ImageManager::Instance().StoreThumbnail(ThumbnailMaker::Encode(picture), image->GetImageId());
    if (g_tray)
        g_tray->m_thumbnails.Erase(image->GetImageId());
}

bool QNImageTray::StoreThumbnailFromFile(Image* image)
{
    if (!image || !image->GetRecord())
        return false;
    const std::string path = ImageFilePath(image, true);
    if (path.empty())
        return false;
    ThumbnailMaker::Thumbnail thumbnail;
    try {
        thumbnail = ThumbnailMaker::FromFile(path);
    } catch (const QNException& e) {
        QN::DebugOutput("Image tray: no thumbnail from " + path + ": " + e.GetMessage());
        return false;
    }
    ImageRecord* record = image->GetRecord();
    record->SetWidth(thumbnail.width);
    record->SetHeight(thumbnail.height);
    ImageManager::Instance().StoreThumbnail(thumbnail.bytes, image->GetImageId());
    if (g_tray)
        g_tray->m_thumbnails.Erase(image->GetImageId());
    return true;
}

void QNImageTray::RefreshChangedThumbnails()
{
    {
        WaitCursor wait;
        for (Image* image : SelectedImages()) {
            ImageRecord* record = image ? image->GetRecord() : nullptr;
            if (!record)
                continue;
            const std::string path = ImageFilePath(image, false);
            if (path.empty())
                continue;
            const DateTime modified = FileModificationTime(path);
            if (!modified.IsAfter(record->GetModifiedDateTime()))
                continue;
            // The new size is taken from the file before the record is stored. The new file
            // time is kept only once the thumbnail is renewed, so that a failure is tried again.
            if (!StoreThumbnailFromFile(image))
                continue;
            record->SetModifiedDateTime(modified);
            image->Save();
            ReloadThumbnail(image, false);
        }
    }
    LayoutTray(true);
}

// ---- Worker threads --------------------------------------------------------------------

void QNImageTray::StartThumbnailLoader(int status)
{
    StopThumbnailLoader();
    Clear(true);
    g_loader = QNTrayLoader::ForStatus(this, status, LoaderStopEvent());
}

void QNImageTray::StartThumbnailLoaderForIds(const std::vector<long>& ids)
{
    StopThumbnailLoader();
    Clear(true);
    g_loader = QNTrayLoader::ForIds(this, ids, LoaderStopEvent());
}

void QNImageTray::StopThumbnailLoader()
{
    if (!g_loader)
        return;
    LoaderStopEvent().Signal();
    g_loader->Join();
    LoaderStopEvent().Reset();
    g_loader.reset();
}

bool QNImageTray::IsLoaderRunning() { return g_loader && !g_loader->IsFinished(); }

void QNImageTray::WatchImageFolder(Image* image)
{
    if (g_watcher || g_watchedImage)
        StopFolderWatcher();
    if (!image)
        return;
    std::string path;
    try {
        path = ImageFilePath(image, false);
    } catch (const QNException& e) {
        QN::DebugOutput("Image tray: folder not watched: " + e.GetMessage());
        return;
    }
    if (path.empty())
        return;
    const std::string folder = std::filesystem::path(path).parent_path().string();
    g_watchedImage = image;
    ++g_watchGeneration;
    g_watcher = QNFolderWatcher::Start(folder, this, g_watchGeneration, WatcherStopEvent());
}

void QNImageTray::StopFolderWatcher()
{
    g_watchedImage = nullptr;
    ++g_watchGeneration;
    if (!g_watcher)
        return;
    WatcherStopEvent().Signal();
    g_watcher->Join();
    WatcherStopEvent().Reset();
    g_watcher.reset();
}

Image* QNImageTray::WatchedImage() { return g_watchedImage; }

void QNImageTray::OnFolderChanged(unsigned generation)
{
    // A reload that runs a nested loop (a box) must not start a second one; the flag is
    // cleared on every way out, so a failed reload never silences the watcher.
    static bool busy = false;
    if (busy || generation != g_watchGeneration || !g_watchedImage)
        return;
    struct Busy {
        Busy() { busy = true; }
        ~Busy() { busy = false; }
    } holding;
    Image* image = g_watchedImage;
    try {
        if (StoreThumbnailFromFile(image)) {
            // The catalogue keeps the size the other program gave the picture.
            image->Save();
            ReloadThumbnail(image, true);
            emit WatchedImageReloaded(image);
        }
    } catch (const QNException& e) {
        QN::DebugOutput("Image tray: changed picture not reloaded: " + e.GetMessage());
    } catch (const std::exception& e) {
        QN::DebugOutput(std::string("Image tray: changed picture not reloaded: ") + e.what());
    }
}

void QNImageTray::OnTrayRepaint(int visibleCount)
{
    m_repaintLog.push_back(visibleCount);
    // A batch that lands below the screen changes nothing on it (the scroll bar follows the
    // layout): painting the same cells again for every batch of a long list would cost the
    // window its time.
    bool onScreen = true;
    {
        Lock lock(TrayListLock());
        if (m_columnCount > 0 && m_cellHeight > 0 && m_paintedCount > 0) {
            const int lastVisibleRow = (m_scrollPos + m_clientHeight) / m_cellHeight;
            const int firstUnpainted = m_paintedCount / m_columnCount;
            onScreen = firstUnpainted <= lastVisibleRow ||
                       m_paintedCount > static_cast<int>(m_visible.size());
        }
    }
    if (onScreen)
        RepaintNow();
    emit TrayRepainted(visibleCount);
}

// ---- Events ----------------------------------------------------------------------------

bool QNImageTray::event(QEvent* e)
{
    if (e->type() == RepaintEvent::EventType()) {
        OnTrayRepaint(static_cast<RepaintEvent*>(e)->VisibleCount());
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
        return false;
    }
    return QAbstractScrollArea::viewportEvent(e);
}

void QNImageTray::resizeEvent(QResizeEvent* e) { QAbstractScrollArea::resizeEvent(e); }

void QNImageTray::paintEvent(QPaintEvent* e)
{
    QPainter target(viewport());
    QNMemDC dc(&target, e->rect());
    DrawTray(*dc.painter());
}

void QNImageTray::DrawTray(QPainter& painter)
{
    int clientWidth = 0;
    int clientHeight = 0;
    {
        Lock lock(TrayListLock());
        clientWidth = m_clientWidth;
        clientHeight = m_clientHeight;
    }
    const QPalette& pal = palette();
    painter.fillRect(QRect(0, 0, clientWidth, clientHeight), pal.color(QPalette::Dark));

    const QNFrameInterface* frame = MainFrameOf(this);
    Lock lock(TrayListLock());
    const int count = static_cast<int>(m_visible.size());
    if (count == 0) {
        painter.setFont(CaptionFont());
        painter.setPen(pal.color(QPalette::WindowText));
        painter.drawText(QRect(0, 20, clientWidth, std::max(0, clientHeight - 20)),
                         Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, m_notice);
        return;
    }
    const int first = m_scrollPos / m_cellHeight;
    const int last = m_fitsClient ? count / m_columnCount + 1 : (m_scrollPos + m_pageHeight) / m_cellHeight + 1;
    m_paintedCount = count;
    bool missing = false;
    for (int row = first; row < last; ++row) {
        for (int column = 0; column < m_columnCount; ++column) {
            const int index = row * m_columnCount + column;
            if (index >= count)
                break;
            const TrayEntry& entry = m_visible[static_cast<size_t>(index)];
            const QRect cell(column * m_cellWidth, row * m_cellHeight - m_scrollPos, m_cellWidth, m_cellHeight);
            painter.fillRect(cell, pal.color(QPalette::Button));
            qDrawShadeRect(&painter, cell, pal, true, 1, 0);
            if (entry.selected)
                painter.fillRect(cell.adjusted(5, 5, -5, -5), pal.color(QPalette::Highlight));
            const QRect picture = cell.adjusted(10, 10, -10, -10);
            TrayThumbnailCache::Picture thumbnail;
            if (!m_thumbnails.Find(entry.image->GetImageId(), thumbnail))
                missing = true;
            else if (thumbnail && !thumbnail->isNull()) {
                const int x = picture.left() + (100 - thumbnail->width()) / 2;
                const int y = picture.top() + (100 - thumbnail->height()) / 2;
                painter.drawImage(x, y, *thumbnail);
            }
            // The right and bottom edges of the picture area (exclusive).
            const int right = picture.left() + 100;
            const int bottom = picture.top() + 100;
            if (frame && IsOutsideRepository(entry.image))
                painter.drawPixmap(right - 32, bottom - 32, frame->GetOverspillOverlay());
            if (frame && IsComplete(entry.image))
                painter.drawPixmap(picture.left(), bottom - 32, frame->GetCompleteOverlay());
        }
    }
    // The cells still without a thumbnail, and the rows around the screen, go to the worker;
    // it repaints as they come in.
    if (missing || last < m_rowCount || first > 0)
        RequestThumbnailsUnlocked(first, last);
}

// ---- Mouse -----------------------------------------------------------------------------

void QNImageTray::mousePressEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton) {
        QAbstractScrollArea::mousePressEvent(e);
        return;
    }
    OnClick(e->modifiers(), e->position().toPoint());
}

void QNImageTray::OnClick(Qt::KeyboardModifiers modifiers, const QPoint& point)
{
    m_captured = true;
    setFocus(Qt::MouseFocusReason);
    try {
        m_windowsSelectionStyle = XercesConfigurationFile::Instance().GetBool("WindowsSelectionStyle");
    } catch (const QNException& e) {
        QN::DebugOutput("Image tray: WindowsSelectionStyle not read: " + e.GetMessage());
    }
    const bool ctrl = modifiers.testFlag(Qt::ControlModifier);
    const bool shift = modifiers.testFlag(Qt::ShiftModifier);
    const int hit = TrayHitTest(point.x(), point.y());
    if (hit < 0) {
        if (!ctrl && m_windowsSelectionStyle) {
            DeselectAll(true);
            m_selectionChanged = true;
        } else {
            m_selectionChanged = false;
        }
        return;
    }
    {
        Lock lock(TrayListLock());
        TrayEntry& entry = m_visible[static_cast<size_t>(hit)];
        if (!shift) {
            if (m_windowsSelectionStyle && ctrl) {
                entry.selected = !entry.selected;
            } else if (m_windowsSelectionStyle) {
                if (GetSelectedCount() == 1 && CurrentImage() == entry.image)
                    return;
                DeselectAllUnlocked();
                entry.selected = true;
            } else if (ctrl) {
                DeselectAllUnlocked();
                entry.selected = true;
            } else {
                entry.selected = !entry.selected;
            }
        } else if (m_anchorSelected && m_anchorIndex != -1) {
            const int columns = m_columnCount;
            const int top = std::min(m_anchorIndex / columns, hit / columns);
            const int bottom = std::max(m_anchorIndex / columns, hit / columns);
            const int left = std::min(m_anchorIndex % columns, hit % columns);
            const int right = std::max(m_anchorIndex % columns, hit % columns);
            const int count = static_cast<int>(m_visible.size());
            for (int r = top; r <= bottom; ++r)
                for (int c = left; c <= right; ++c) {
                    const int i = r * columns + c;
                    if (i < count)
                        m_visible[static_cast<size_t>(i)].selected = true;
                }
        }
        m_selectionChanged = true;
        m_anchorIndex = hit;
        m_anchorSelected = m_visible[static_cast<size_t>(hit)].selected;
    }
    RepaintNow();
}

void QNImageTray::mouseMoveEvent(QMouseEvent* e)
{
    if (!m_captured || !(e->buttons() & Qt::LeftButton))
        return;
    const QPoint p = e->position().toPoint();
    const int hit = TrayHitTest(p.x(), p.y());
    bool changed = false;
    bool fits = true;
    int clientHeight = 0;
    {
        Lock lock(TrayListLock());
        if (hit >= 0) {
            TrayEntry& entry = m_visible[static_cast<size_t>(hit)];
            if (entry.selected != m_anchorSelected) {
                entry.selected = m_anchorSelected;
                m_selectionChanged = true;
                changed = true;
            }
            m_anchorIndex = hit;
        }
        fits = m_fitsClient;
        clientHeight = m_clientHeight;
    }
    if (changed)
        RepaintNow();
    if (!fits) {
        if (p.y() < 30)
            VScroll(LineUp);
        else if (p.y() > clientHeight - 30)
            VScroll(LineDown);
    }
}

void QNImageTray::mouseReleaseEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton) {
        QAbstractScrollArea::mouseReleaseEvent(e);
        return;
    }
    m_captured = false;
    if (m_selectionChanged) {
        m_selectionChanged = false;
        RefreshAllPanels();
    }
    setFocus(Qt::MouseFocusReason);
}

namespace {
QNImageTray::DetailsRunner& DetailsRunnerSlot()
{
    static QNImageTray::DetailsRunner runner;
    return runner;
}
} // namespace

QNImageTray::DetailsRunner QNImageTray::SetDetailsRunner(DetailsRunner runner)
{
    DetailsRunner old = std::move(DetailsRunnerSlot());
    DetailsRunnerSlot() = std::move(runner);
    return old;
}

void QNImageTray::mouseDoubleClickEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton || !m_detailsOnDoubleClick)
        return;
    const QPoint p = e->position().toPoint();
    const int hit = TrayHitTest(p.x(), p.y());
    if (hit < 0)
        return;
    Image* image = nullptr;
    {
        Lock lock(TrayListLock());
        TrayEntry& entry = m_visible[static_cast<size_t>(hit)];
        entry.selected = true;
        m_anchorIndex = hit;
        m_anchorSelected = true;
        image = entry.image;
    }
    RepaintNow();
    RefreshAllPanels();
    if (!image)
        return;
    if (DetailsRunnerSlot()) {
        DetailsRunnerSlot()(image);
        return;
    }
    try {
        QWidget* parent = dynamic_cast<QWidget*>(MainFrameOf(this));
        QNImageDetailsDialog dialog(parent ? parent : window(), *image->GetRecord(),
                                    QString::fromLocal8Bit(DisplayImagePath(image).c_str()));
        dialog.exec();
    } catch (const QNException& e) {
        QN::DebugOutput("Image tray: details not shown: " + e.GetMessage());
    }
}

void QNImageTray::wheelEvent(QWheelEvent* e)
{
    int page = 0;
    {
        Lock lock(TrayListLock());
        page = m_pageHeight;
    }
    e->accept();
    if (page == 0)
        return;
    const int lines = m_wheel.Take(e->angleDelta().y(), QApplication::wheelScrollLines());
    for (int i = 0; i < std::abs(lines); ++i)
        VScroll(lines < 0 ? LineDown : LineUp);
}

// ---- Menu and commands -----------------------------------------------------------------

void QNImageTray::contextMenuEvent(QContextMenuEvent* e)
{
    const QPoint at = e->reason() == QContextMenuEvent::Keyboard ? viewport()->mapToGlobal(QPoint(0, 0))
                                                                  : e->globalPos();
    ShowTrayMenu(at);
}

void QNImageTray::BuildTrayMenu(QMenu& menu, int mode) const
{
    if (mode < 0) {
        const QNFrameInterface* frame = MainFrameOf(this);
        mode = frame ? frame->CurrentMode() : m_mode;
    }
    const std::vector<Image*> selected = SelectedImages();
    bool anyOutside = false;
    bool anyIncomplete = false;
    bool anyComplete = false;
    for (const Image* image : selected) {
        anyOutside = anyOutside || IsOutsideRepository(image);
        if (IsComplete(image))
            anyComplete = true;
        else
            anyIncomplete = true;
    }

    XercesLabelFile& labels = XercesLabelFile::Instance();
    auto add = [](QMenu& m, const std::string& text, int id, bool enabled) {
        QAction* a = m.addAction(LabelText(text));
        a->setData(id);
        a->setEnabled(enabled);
    };
    using namespace QNCommand;
    add(menu, labels.GetLabel("MenuTraySelectAll"), TraySelectAll, true);
    add(menu, labels.GetLabel("MenuTrayDeselectAll"), TrayDeselectAll, true);
    add(menu, labels.GetLabel("MenuTraySelectInverse"), TraySelectInverse, true);
    menu.addSeparator();
    add(menu, labels.GetLabel("MenuTrayHideSelected"), TrayHideSelected, true);
    add(menu, labels.GetLabel("MenuTrayHideNotSelected"), TrayHideNotSelected, true);
    add(menu, labels.GetLabel("MenuTrayShowAll"), TrayShowAll, true);
    menu.addSeparator();
    add(menu, labels.GetLabel("MenuTrayRefreshThumbs"), TrayRefreshThumbs, true);
    menu.addSeparator();
    add(menu, labels.GetLabel("MenuTrayReimport"), Reimport, anyOutside);
    menu.addSeparator();
    add(menu, labels.GetLabel("MenuTrayCatalogueComplete"), CatalogueComplete, mode == 3 && anyIncomplete);
    add(menu, labels.GetLabel("MenuTrayCatalogueIncomplete"), CatalogueIncomplete, mode == 3 && anyComplete);
    menu.addSeparator();
    QMenu* sort = menu.addMenu(LabelText(labels.GetLabel("MenuTraySortBy")));
    add(*sort, labels.GetLabel("MenuTraySortCreatedAscending"), TraySortCreatedAscending, true);
    add(*sort, labels.GetLabel("MenuTraySortCreatedDescending"), TraySortCreatedDescending, true);
    add(*sort, labels.GetLabel("MenuTraySortImportedAscending"), TraySortImportedAscending, true);
    add(*sort, labels.GetLabel("MenuTraySortImportedDescending"), TraySortImportedDescending, true);
    add(*sort, labels.GetLabel("MenuTraySortModifiedAscending"), TraySortModifiedAscending, true);
    add(*sort, labels.GetLabel("MenuTraySortModifiedDescending"), TraySortModifiedDescending, true);
    add(*sort, labels.GetLabel("MenuTraySortSizeAscending"), TraySortSizeAscending, true);
    add(*sort, labels.GetLabel("MenuTraySortSizeDescending"), TraySortSizeDescending, true);
}

int QNImageTray::ShowTrayMenu(const QPoint& globalPos)
{
    QMenu menu(this);
    try {
        BuildTrayMenu(menu);
    } catch (const QNException& e) {
        QN::DebugOutput("Image tray: menu not built: " + e.GetMessage());
        return 0;
    }
    QAction* chosen = menu.exec(globalPos);
    const int id = chosen ? chosen->data().toInt() : 0;
    if (id == 0)
        return 0;
    if (QNFrameInterface* frame = MainFrameOf(this))
        frame->PostCommand(id);
    else
        QMetaObject::invokeMethod(
            this, [this, id] { OnTrayCommand(id); }, Qt::QueuedConnection);
    return id;
}

void QNImageTray::OnTrayCommand(int id)
{
    using namespace QNCommand;
    switch (id) {
    case TraySelectAll:
        SelectAll(true);
        break;
    case TrayDeselectAll:
        DeselectAll(true);
        break;
    case TrayHideSelected:
        HideSelected();
        break;
    case TrayHideNotSelected:
        HideNotSelected();
        break;
    case TrayShowAll:
        ShowAll();
        break;
    case TraySelectInverse:
        InvertSelection(true);
        break;
    case TraySortCreatedAscending:
        SortTray(SortCreatedAscending, false);
        break;
    case TraySortCreatedDescending:
        SortTray(SortCreatedDescending, false);
        break;
    case TraySortImportedAscending:
        SortTray(SortImportedAscending, false);
        break;
    case TraySortImportedDescending:
        SortTray(SortImportedDescending, false);
        break;
    case TraySortModifiedAscending:
        SortTray(SortModifiedAscending, false);
        break;
    case TraySortModifiedDescending:
        SortTray(SortModifiedDescending, false);
        break;
    case TraySortSizeAscending:
        SortTray(SortAreaAscending, false);
        break;
    case TraySortSizeDescending:
        SortTray(SortAreaDescending, false);
        break;
    case TrayRefreshThumbs:
        RefreshChangedThumbnails();
        break;
    default:
        break;
    }
}

void QNImageTray::RegisterFrameCommands(QNFrameInterface* frameInterface)
{
    auto* target = dynamic_cast<QNCommandTarget*>(frameInterface);
    if (!target)
        return;
    QNFrameInterface* frame = frameInterface;
    QNCommandMap& commands = target->Commands();
    auto trayExists = [](QNCommandUI& ui) { ui.Enable(Instance() != nullptr); };
    for (int id = QNCommand::TrayFirst; id <= QNCommand::TrayLast; ++id) {
        if (id == 1408)
            continue;
        commands.On(
            id,
            [id] {
                if (QNImageTray* tray = Instance())
                    tray->OnTrayCommand(id);
            },
            trayExists);
    }
    commands.On(
        QNCommand::Reimport,
        [frame] {
            QNImageTray* tray = Instance();
            if (!tray)
                return;
            frame->ReimportImages(tray->SelectedImages());
            if (QNImageTray* still = Instance())
                still->RepaintNow();
        },
        [](QNCommandUI& ui) {
            QNImageTray* tray = Instance();
            ui.Enable(tray && AnyOutsideRepository(tray->SelectedImages()));
        });
}

QNImageTray* QNImageTray::AttachToView(QNFrameInterface* frame, int mode)
{
    RegisterFrameCommands(frame);
    QNImageTray* tray = Instance();
    if (tray) {
        tray->SetMode(mode);
        tray->LayoutTray(true);
    }
    return tray;
}

// ---- Layout numbers --------------------------------------------------------------------

int QNImageTray::ClientWidth() const
{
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
    return m_notice;
}
