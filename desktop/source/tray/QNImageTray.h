#ifndef QN_UI_QNIMAGETRAY_H
#define QN_UI_QNIMAGETRAY_H

#include "tray/TrayThumbnailCache.h"
#include "tray/TrayThumbnailDecoder.h"
#include "tray/WheelAccumulator.h"
#include "tray/QNImageTrayTarget.h"
#include "tray/QNStopEvent.h"
#include "tray/TrayEntry.h"

#include <QAbstractScrollArea>
#include <QElapsedTimer>
#include <QEvent>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class QMenu;
class QNCommandMap;
class QNFrameInterface;
class QPainter;
class QTimer;
class RasterImage;

// The grid of thumbnail cells that shows the pictures of the current mode and holds the
// user's picture selection, the selection of the whole user interface. One tray at a time:
// the panel that shows it (QNImageTrayPanel in Check, Catalogue and Search mode,
// QNBrowsePanel in Browse mode) owns it, and Instance() returns it (null while none exists).
//
// Two ordered lists: the visible entries (the grid, row by row) and the hidden ones (the user
// hid them; they come back with ShowAll). Worker threads fill the visible list: the thumbnail
// loader (pictures of one status) and the id-list loader (a search result or a browse choice)
// share one slot, ten pictures a batch with one repaint event per batch (the repaints
// themselves done at most once an interval); the folder watcher re-makes
// the thumbnail of one picture when its folder changes on disk. Thumbnails are decoded on the
// worker threads (QImage only); the threads reach the window only through posted events, and
// the tray stops and joins them before it goes away.
//
// Filling the tray from a search or a browse choice:
//     if (QNImageTray* tray = QNImageTray::Instance()) {
//         if (!ids.empty())
//             tray->StartThumbnailLoaderForIds(ids);   // shows them in reverse order
//         else if (tray->GetTotalCount() > 0) {
//             QNImageTray::StopThumbnailLoader();
//             tray->Clear(true);
//         }
//     }
// Following the selection: SelectedImages() (tray order) and CurrentImage(); a panel that
// shows them registers in the refresh registry (QNRefreshablePanel), which the tray refreshes
// after every selection change.
//
// Locks: TrayListLock() guards both lists, the marks, the thumbnails and the layout numbers;
// it is held only for short stretches and never while calling panels, other threads or
// window-system calls that may wait.
class QNImageTray : public QAbstractScrollArea, public QNImageTrayTarget {
    Q_OBJECT

public:
    // Cells are 120 x 120; scroll line step 10 pixels.
    static constexpr int CellWidth = 120;
    static constexpr int CellHeight = 120;
    static constexpr int LineStep = 10;
    // Control ids: the tray of the tray panel and of the browse panel.
    static constexpr int TrayPanelTrayId = 0xE900;
    static constexpr int BrowsePanelTrayId = 0xE901;
    // Pictures per loader batch.
    static constexpr int BatchSize = 10;
    // The watcher lets an outside program finish writing before it re-makes the thumbnail.
    static constexpr int WatcherSettleMs = 1000;
    static constexpr int WatcherPollMs = 100;

    // Sort kinds of SortTray (commands 1407, 1409-1415 in this order).
    enum SortKind {
        SortCreatedAscending = 1,
        SortCreatedDescending,
        SortImportedAscending,
        SortImportedDescending,
        SortModifiedAscending,
        SortModifiedDescending,
        SortAreaAscending,
        SortAreaDescending
    };

    // Scroll codes of VScroll (what the scroll bar and the keys send).
    enum ScrollCode { LineUp, LineDown, PageUp, PageDown, ThumbTrack, OtherScroll };

    // Posted by the loaders after each batch and once at the end (the repaint message). It
    // carries the number of visible entries when it was posted, and whether it is the loader's
    // last.
    class RepaintEvent : public QEvent {
    public:
        static QEvent::Type EventType();
        explicit RepaintEvent(int visibleCount, bool last = false);
        int VisibleCount() const { return m_visibleCount; }
        bool IsLast() const { return m_last; }

    private:
        int m_visibleCount;
        bool m_last;
    };

    // Posted by the folder watcher when the watched folder changed (and settled).
    class FolderChangedEvent : public QEvent {
    public:
        static QEvent::Type EventType();
        explicit FolderChangedEvent(unsigned generation);
        unsigned Generation() const { return m_generation; }

    private:
        unsigned m_generation;
    };

    // The empty notice, the cells and the scroll bar; the tray becomes the one tray (and the
    // import's tray target). "WindowsSelectionStyle" is read from the configuration.
    explicit QNImageTray(QWidget* parent = nullptr);
    // Stops the watcher, then the loader, then clears the lists.
    ~QNImageTray() override;

    // The one tray, or null.
    static QNImageTray* Instance();

    // Places the tray as a visible child of the parent with the control id and lays it out
    // without redraw. False when it cannot be placed (no parent).
    bool Create(const QRect& rect, QWidget* parent, int controlId);

    // The mode of the current view (chooses the empty notice); the main frame sets it.
    void SetMode(int mode);
    int GetMode() const { return m_mode; }
    // Browse mode only: a double click opens the picture's details.
    void SetDetailsOnDoubleClick(bool on) { m_detailsOnDoubleClick = on; }
    bool GetDetailsOnDoubleClick() const { return m_detailsOnDoubleClick; }
    // What a double click runs for the picture (the details dialog over the main window when
    // none is set; tests set their own). Returns the previous runner.
    using DetailsRunner = std::function<void(Image* image)>;
    static DetailsRunner SetDetailsRunner(DetailsRunner runner);

    // Recomputes the notice, the grid and the scroll bar; with redraw also repaints at once and
    // refreshes every registered panel. User-interface thread.
    void LayoutTray(bool redraw);
    // Visible index under the client point, or -1.
    int TrayHitTest(int x, int y) const;

    // Counts, each under the lock.
    int GetTotalCount() const;
    int GetVisibleCount() const;
    int GetHiddenCount() const;
    int GetSelectedCount() const;
    // The pictures of the selected visible entries in tray order.
    std::vector<Image*> SelectedImages() const;
    // The picture of the last click when it left a selected entry; else the only selected
    // picture; else null.
    Image* CurrentImage() const;
    // The pictures of each list in order (tests and diagnostics).
    std::vector<Image*> VisibleImages() const;
    std::vector<Image*> HiddenImages() const;

    // Selection commands; with redraw the tray repaints and the panels refresh.
    void SelectAll(bool redraw = true);
    void DeselectAll(bool redraw = true);
    void InvertSelection(bool redraw = true);
    // Select or deselect one visible entry (no repaint, no refresh): tests and panels.
    void SetSelected(int index, bool selected);
    bool IsSelected(int index) const;

    // Hide and show (then laid out with redraw).
    void HideSelected();
    void HideNotSelected();
    void ShowAll();

    // Drops the selected entries (after Accept and Delete) or every entry; images stay.
    void RemoveSelected(bool redraw);
    void Clear(bool redraw);
    // Before a picture is deleted (ImageManager::DeleteImage frees it): the picture is no
    // longer watched, and the picture's entries leave both lists (laid out with
    // redraw when an entry went). Safe to call for a picture the tray does not hold.
    void ForgetImage(Image* image);
    // ForgetImage for many pictures, in one pass over the lists.
    void ForgetImages(const std::vector<Image*>& images);
    // The watcher-only part of ForgetImage, also while no tray exists.
    static void StopWatchingImage(const Image* image);

    // Cataloguing-complete marks of the selected pictures (written at once); repaints.
    void MarkSelectedComplete();
    void MarkSelectedIncomplete();
    // The rules of 1420 and 1421: a tray exists and a selected picture is (complete = false:
    // not yet) marked complete.
    static bool AnySelected(bool complete);
    // The rule of Re-import: one of the pictures lies outside the repository.
    static bool AnyOutsideRepository(const std::vector<Image*>& images);
    // The same rules over the selection, from the counts the tray keeps: no pass over the
    // selection while it stays as it is (the commands ask several times a second).
    bool AnySelectedOutsideRepository() const;
    bool AnySelectedWithComplete(bool complete) const;
    // A picture's storage or cataloguing mark changed outside the tray (a re-import, a
    // move): the counts of outside and complete pictures are taken again when next asked.
    void SelectionDetailsChanged();

    // Reorders the visible list (kinds 1-8). Unknown dates go after all dated entries in
    // their previous order, in both directions.
    void SortTray(int kind, bool stable);

    // ---- Thumbnails and worker threads
    // Decodes the picture's stored thumbnail (outside the lock) and appends an unselected
    // entry under the lock. On the user-interface thread it then lays out with the flag; on a
    // worker thread the layout is queued to the user-interface thread.
    void AddImageWithThumbnail(Image* image, bool redraw) override;
    // The pictures of one import batch, appended under one lock with one layout. With redraw
    // the cells are drawn by the event loop when new entries land on screen (the worker
    // decodes their thumbnails), and the panels are refreshed at once, or, while batches
    // keep coming, once PanelRefreshMs after the last refresh. Other threads: as
    // AddImageWithThumbnail for each.
    void AddImagesWithThumbnails(const std::vector<Image*>& images, bool redraw) override;
    static constexpr int PanelRefreshMs = 200;
    // The loaders' repaints (the cells on screen and the status line that follows them) are
    // done at most once in this time; a loader's last repaint at once.
    static constexpr int LoaderRepaintMs = 100;
    // Decodes the stored thumbnail of the picture's entry again (last visible entry with it,
    // else the last hidden one), then lays out with the flag.
    void ReloadThumbnail(Image* image, bool redraw);
    // Records the full picture's size on the record, scales the picture to its thumbnail in
    // place and stores the JPEG bytes in the catalogue.
    static void StoreThumbnail(RasterImage& picture, Image* image);
    // The same from the picture's file (found as ImageFilePath with asking), which has new
    // bytes: the picture's hashes follow its file (see PictureFileHashes::Renew), and what
    // alongside stores (the record) goes in the same transaction. False when the file could
    // not be found or read (nothing stored, width and height unchanged, alongside not run).
    static bool StoreThumbnailFromFile(Image* image, const std::function<void()>& alongside = {});
    // Command 1416: re-makes the thumbnails of the selected pictures whose file is newer than
    // their recorded modification time.
    void RefreshChangedThumbnails();
    // Stop the loader, clear with redraw, then load the pictures of the status / of the ids
    // (ids taken from the end: [7, 8, 9] shows 9, 8, 7).
    void StartThumbnailLoader(int status);
    void StartThumbnailLoaderForIds(const std::vector<long>& ids);
    // Watches the picture (handed to another program) until the run ends, beside every other
    // picture handed over before: a change of its file seen in its folder re-makes and reloads
    // its thumbnail and renews its entry on the user-interface thread about a second later.
    void WatchImageFolder(Image* image);
    // The stop protocol: signal, join, reset, empty the slot. Nothing when no thread exists.
    static void StopThumbnailLoader();
    static void StopFolderWatcher();
    // The loader slot holds a thread that has not finished yet.
    static bool IsLoaderRunning();
    // The picture handed over last that is watched (null when none), and all of them in the
    // order they were handed over.
    static Image* WatchedImage();
    static std::vector<Image*> WatchedImages();

    static std::recursive_mutex& TrayListLock();
    static QNStopEvent& LoaderStopEvent();

    // ---- Painting and menu
    // Draws the client area (background, notice or cells with overlays).
    void DrawTray(QPainter& painter);
    // Fills the tray menu: selection, hide and show, refresh thumbnails, re-import, the
    // cataloguing marks (Catalogue mode) and the sort sub-menu; items carry their command id
    // as data. mode: the main window's current mode (the tray's own when none is given).
    void BuildTrayMenu(QMenu& menu, int mode = -1) const;
    // Shows the menu at the screen point and sends the chosen command to the main window
    // (run at once when there is none). Returns the command, 0 when none was chosen.
    int ShowTrayMenu(const QPoint& globalPos);
    // The tray commands 1401-1416 as the main window runs them.
    void OnTrayCommand(int id);
    // Wires 1401-1417 into the main window's command map (enabled while a tray exists; 1417
    // re-imports the selection when a selected picture lies outside the repository).
    static void RegisterFrameCommands(QNFrameInterface* frame);
    // What a mode view does once its panes exist: the frame's tray commands wired, the tray
    // (when the panes made one) told the mode and laid out with redraw. Returns the tray.
    static QNImageTray* AttachToView(QNFrameInterface* frame, int mode);

    // ---- Layout numbers (under the lock) and the scroll position
    int ClientWidth() const;
    int ClientHeight() const;
    int ColumnCount() const;
    int RowCount() const;
    int ContentHeight() const;
    bool FitsClient() const;
    int PageHeight() const;
    int ScrollPos() const;
    int AnchorIndex() const;
    bool AnchorSelected() const;
    bool WindowsSelectionStyle() const { return m_windowsSelectionStyle; }
    QString Notice() const;
    // Scrolls as the scroll bar's codes do (clamped to 0 ... content height - page height).
    void VScroll(ScrollCode code, int trackPos = 0);
    // The decoded thumbnails (a bounded cache) and whether the worker still has some to do.
    TrayThumbnailCache& Thumbnails() { return m_thumbnails; }
    bool ThumbnailsPending() const;
    // The visible counts the repaint events carried, in arrival order (tests).
    const std::vector<int>& RepaintLog() const { return m_repaintLog; }
    void ClearRepaintLog() { m_repaintLog.clear(); }

signals:
    // The loaders' repaint events were handled (once for those of an interval, see
    // LoaderRepaintMs); the number of visible entries then.
    void TrayRepainted(int visibleCount);
    // A watched picture's thumbnail was re-made after a change on disk.
    void WatchedImageReloaded(Image* image);

protected:
    bool event(QEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    void OnSize();
    void OnTrayRepaint(int visibleCount, bool last);
    // What a loader's repaint does: the cells when new ones came on screen, then TrayRepainted.
    void RepaintForLoader();
    void OnFolderChanged(unsigned generation);
    void ReloadWatchedImage(Image* image);
    void OnClick(Qt::KeyboardModifiers modifiers, const QPoint& point);
    // A layout for pictures another thread appended, on the user-interface thread.
    void QueueLayout();
    void RunQueuedLayout();
    void RepaintNow();
    void ApplyScrollBar(int range, int page, int pos);
    void DeselectAllUnlocked();
    // Selection changes under the list lock: one entry (the counts follow), or many (counted
    // again from the marks).
    void SelectEntryUnlocked(TrayEntry& entry, bool selected);
    void RecountSelectionUnlocked();
    // The outside and complete counts of the selection, counted when not known.
    void CountSelectionDetailsUnlocked() const;
    QString NoticeFor(bool hiddenNotEmpty) const;
    // The stored thumbnail of the picture id, ready to draw (null: none or undecodable).
    static TrayThumbnailCache::Picture DecodeThumbnail(long imageId);
    // Decodes into the cache now (one picture on the user-interface thread).
    void CacheThumbnail(Image* image);
    // Asks the worker for the cells on screen that have no thumbnail yet and a margin of
    // rows around them (under the list lock).
    void RequestThumbnailsUnlocked(int firstRow, int lastRow);
    void OnThumbnailsDecoded();
    // The panels after added pictures: now, or at the end of the current refresh interval.
    void RefreshPanelsSoon();

    int m_mode = 0;
    QString m_notice;
    std::vector<TrayEntry> m_visible;
    std::vector<TrayEntry> m_hidden;
    int m_cellWidth = CellWidth;
    int m_cellHeight = CellHeight;
    int m_clientWidth = 0;
    int m_clientHeight = 0;
    int m_contentHeight = 0;
    bool m_fitsClient = false;
    int m_rowCount = 0;
    int m_columnCount = 0;
    int m_lineStep = LineStep;
    int m_pageHeight = 0;
    WheelAccumulator m_wheel;
    int m_scrollPos = 0;
    int m_anchorIndex = 0;
    bool m_anchorSelected = false;
    bool m_selectionChanged = false;
    // The selected visible entries, kept as the selection changes (under the list lock).
    int m_selectedCount = 0;
    // Of them, those outside the repository and those marked complete (-1: not known since
    // the last change of the selection; counted on demand).
    mutable int m_selectedOutside = -1;
    mutable int m_selectedComplete = -1;
    bool m_detailsOnDoubleClick = false;
    bool m_windowsSelectionStyle = true;

    bool m_captured = false;
    bool m_settingScrollBar = false;
    std::atomic<bool> m_layoutQueued{false};
    std::vector<int> m_repaintLog;
    // The number of entries when the cells were last painted: a loader batch that lands
    // below the screen needs no repaint.
    int m_paintedCount = 0;
    TrayThumbnailCache m_thumbnails;
    std::atomic<bool> m_decodedUpdateQueued{false};
    QTimer* m_panelRefresh = nullptr;
    QElapsedTimer m_lastPanelRefresh;
    // The loaders' repaints that came within LoaderRepaintMs of the last one done: one for all.
    QTimer* m_loaderRepaint = nullptr;
    QElapsedTimer m_lastLoaderRepaint;
    QTimer* m_queuedLayout = nullptr;
    QElapsedTimer m_lastQueuedLayout;
    // Last member: joined before the cache and the lists go.
    std::unique_ptr<TrayThumbnailDecoder> m_decoder;
};

#endif
