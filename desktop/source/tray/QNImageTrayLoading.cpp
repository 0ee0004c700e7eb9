#include "tray/QNImageTray.h"

#include "model/exceptions/DebugSink.h"
#include "core/Image.h"
#include "core/ImageManager.h"
#include "model/records/ImageRecord.h"
#include "model/exceptions/QNException.h"
#include "imaging/RasterImage.h"
#include "imaging/ThumbnailMaker.h"
#include "files/ImageFileHelpers.h"
#include "files/PictureFileHashes.h"
#include "tray/QNFolderWatcher.h"
#include "tray/QNRefreshablePanel.h"
#include "system/QNFreedMemory.h"
#include "tray/QNTrayLoader.h"

#include <QGuiApplication>
#include <QThread>
#include <QTimer>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

// The tray's thumbnails (decoded on the worker, stored, reloaded), the pictures an import or
// a loader adds, the loaders and the folder watcher.

namespace {

using Lock = std::lock_guard<std::recursive_mutex>;

// The worker slots: at most one loader (either kind), and a watcher for each folder that holds
// a picture handed to another program. User-interface thread.
std::unique_ptr<QNTrayLoader> g_loader;

// What tells that a watched picture's file changed: another file under its name, or other
// bytes in it.
struct FileStamp {
    bool exists = false;
    ino_t inode = 0;
    off_t size = 0;
    long long modifiedNs = 0;
    bool operator==(const FileStamp& o) const
    {
        return exists == o.exists && inode == o.inode && size == o.size && modifiedNs == o.modifiedNs;
    }
};

FileStamp StampOf(const std::string& file)
{
    FileStamp stamp;
    struct stat st {};
    if (::stat(file.c_str(), &st) == 0) {
        stamp.exists = true;
        stamp.inode = st.st_ino;
        stamp.size = st.st_size;
        stamp.modifiedNs = static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
    }
    return stamp;
}

struct WatchedPicture {
    Image* image = nullptr;
    std::string file;
    std::string folder;
    FileStamp seen;
};
// In the order they were handed over.
std::vector<WatchedPicture> g_watched;

struct FolderWatch {
    unsigned generation = 0;
    std::unique_ptr<QNStopEvent> stop;
    std::unique_ptr<QNFolderWatcher> watcher;
};
std::map<std::string, FolderWatch> g_folders;
// A new one for every watcher started, so that a change reported by a stopped watcher (still
// queued) is dropped.
unsigned g_watchGeneration = 0;

void StopWatch(FolderWatch& watch)
{
    if (!watch.watcher)
        return;
    watch.stop->Signal();
    watch.watcher->Join();
    watch.watcher.reset();
}

// The folder's watcher goes once no watched picture is in it.
void StopUnusedFolders()
{
    for (auto it = g_folders.begin(); it != g_folders.end();) {
        const bool used = std::any_of(g_watched.begin(), g_watched.end(),
                                      [&](const WatchedPicture& w) { return w.folder == it->first; });
        if (used) {
            ++it;
        } else {
            StopWatch(it->second);
            it = g_folders.erase(it);
        }
    }
}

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

} // namespace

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
    if (QNImageTray* tray = Instance())
        tray->m_thumbnails.Erase(image->GetImageId());
}

bool QNImageTray::StoreThumbnailFromFile(Image* image, const std::function<void()>& alongside)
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
    PictureFileHashes::Renew(image->GetImageId(), path, thumbnail.bytes, [&] {
        record->SetWidth(thumbnail.width);
        record->SetHeight(thumbnail.height);
        if (alongside)
            alongside();
    });
    if (QNImageTray* tray = Instance())
        tray->m_thumbnails.Erase(image->GetImageId());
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
            if (!StoreThumbnailFromFile(image, [&] {
                    record->SetModifiedDateTime(modified);
                    image->Save();
                }))
                continue;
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
    // Handed over again: watched from its file as it is now, as the last one.
    g_watched.erase(std::remove_if(g_watched.begin(), g_watched.end(),
                                   [image](const WatchedPicture& w) { return w.image == image; }),
                    g_watched.end());
    const std::string folder = std::filesystem::path(path).parent_path().string();
    g_watched.push_back({image, path, folder, StampOf(path)});
    FolderWatch& watch = g_folders[folder];
    if (!watch.watcher) {
        if (!watch.stop)
            watch.stop = std::make_unique<QNStopEvent>();
        watch.generation = ++g_watchGeneration;
        watch.watcher = QNFolderWatcher::Start(folder, this, watch.generation, *watch.stop);
    }
    StopUnusedFolders();
}

void QNImageTray::StopFolderWatcher()
{
    g_watched.clear();
    StopUnusedFolders();
}

void QNImageTray::StopWatchingImage(const Image* image)
{
    const auto before = g_watched.size();
    g_watched.erase(std::remove_if(g_watched.begin(), g_watched.end(),
                                   [image](const WatchedPicture& w) { return w.image == image; }),
                    g_watched.end());
    if (g_watched.size() != before)
        StopUnusedFolders();
}

Image* QNImageTray::WatchedImage() { return g_watched.empty() ? nullptr : g_watched.back().image; }

std::vector<Image*> QNImageTray::WatchedImages()
{
    std::vector<Image*> images;
    for (const WatchedPicture& w : g_watched)
        images.push_back(w.image);
    return images;
}

void QNImageTray::OnFolderChanged(unsigned generation)
{
    // A reload that runs a nested loop (a box) must not start a second one; the flag is
    // cleared on every way out, so a failed reload never silences the watcher.
    static bool busy = false;
    const auto folder = std::find_if(g_folders.begin(), g_folders.end(),
                                     [generation](const auto& f) { return f.second.generation == generation; });
    if (busy || folder == g_folders.end() || !folder->second.watcher)
        return;
    struct Busy {
        Busy() { busy = true; }
        ~Busy() { busy = false; }
    } holding;
    // The pictures of that folder whose files changed since they were handed over or last seen.
    std::vector<Image*> changed;
    for (WatchedPicture& w : g_watched) {
        if (w.folder != folder->first)
            continue;
        const FileStamp now = StampOf(w.file);
        if (now.exists && !(now == w.seen)) {
            w.seen = now;
            changed.push_back(w.image);
        }
    }
    for (Image* image : changed) {
        // A reload below may have stopped the watch of a picture (deleted meanwhile).
        if (std::none_of(g_watched.begin(), g_watched.end(), [image](const WatchedPicture& w) { return w.image == image; }))
            continue;
        ReloadWatchedImage(image);
    }
}

void QNImageTray::ReloadWatchedImage(Image* image)
{
    try {
        // The catalogue keeps the size the other program gave the picture.
        if (StoreThumbnailFromFile(image, [image] { image->Save(); })) {
            ReloadThumbnail(image, true);
            emit WatchedImageReloaded(image);
        }
    } catch (const QNException& e) {
        QN::DebugOutput("Image tray: changed picture not reloaded: " + e.GetMessage());
    } catch (const std::exception& e) {
        QN::DebugOutput(std::string("Image tray: changed picture not reloaded: ") + e.what());
    }
}

void QNImageTray::OnTrayRepaint(int visibleCount, bool last)
{
    m_repaintLog.push_back(visibleCount);
    // A long list posts a repaint for every ten pictures, and the window handles many of them
    // in one go: they are done once per interval (the first at once, the others together
    // at its end), and the loader's last at once, so that the counts are right when it ends.
    if (last) {
        m_loaderRepaint->stop();
        // The scroll bar follows the last pictures before they are counted.
        if (m_queuedLayout->isActive()) {
            m_queuedLayout->stop();
            RunQueuedLayout();
        }
        // What the loader's thread read and dropped on the way goes back.
        QNFreedMemory::ReleaseSoonAfter(static_cast<std::size_t>(visibleCount));
    } else {
        if (m_loaderRepaint->isActive())
            return;
        // Until the pictures fill the first screen every batch shows at once.
        bool firstScreen = false;
        {
            Lock lock(TrayListLock());
            const int rows = m_cellHeight > 0 ? (m_clientHeight + m_cellHeight - 1) / m_cellHeight : 0;
            firstScreen = static_cast<int>(m_visible.size()) <= rows * std::max(1, m_columnCount) + BatchSize;
        }
        const qint64 since = m_lastLoaderRepaint.isValid() ? m_lastLoaderRepaint.elapsed() : LoaderRepaintMs;
        if (!firstScreen && since < LoaderRepaintMs) {
            m_loaderRepaint->start(static_cast<int>(LoaderRepaintMs - since));
            return;
        }
    }
    RepaintForLoader();
}

void QNImageTray::RepaintForLoader()
{
    m_lastLoaderRepaint.start();
    int visibleCount = 0;
    // A batch that lands below the screen changes nothing on it (the scroll bar follows the
    // layout): painting the same cells again for every batch of a long list would cost the
    // window its time.
    bool onScreen = true;
    {
        Lock lock(TrayListLock());
        visibleCount = static_cast<int>(m_visible.size());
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
