/*
 * Registers the current tray for the rest of the program and gives it its event types, its lock
 * and its stop events. Queries about pictures answer as for an empty tray: counts are 0, lists are
 * empty and the hit test gives -1. Layout getters return stored fields, and many command and input
 * handlers have empty bodies. Callers reach the tray through Instance, which can be null.
 */
#include "ui/QNImageTray.h"

#include <QPainter>

// registerEventType returns the hinted number if it is free and another free one otherwise, so
// code must compare with EventType() and not with User + 1. The static makes the registration
// happen once, giving every event of this class the same type.
QEvent::Type QNImageTray::RepaintEvent::EventType()
{
    static const int type = QEvent::registerEventType(QEvent::User + 1);
    return static_cast<QEvent::Type>(type);
}
QNImageTray::RepaintEvent::RepaintEvent(int visibleCount) : QEvent(EventType()), m_visibleCount(visibleCount) {}
// Registered separately from RepaintEvent, so the two types differ even when a hint is already
// taken.
QEvent::Type QNImageTray::FolderChangedEvent::EventType()
{
    static const int type = QEvent::registerEventType(QEvent::User + 2);
    return static_cast<QEvent::Type>(type);
}
// The generation travels with the event, so a receiver can compare it with a current value.
QNImageTray::FolderChangedEvent::FolderChangedEvent(unsigned generation)
    : QEvent(EventType()), m_generation(generation)
{
}

namespace {
// Does not own the tray; it is set by the constructor and cleared by the destructor.
QNImageTray* g_tray = nullptr;
}

// The newest tray takes over the registration, even while an older one still exists.
QNImageTray::QNImageTray(QWidget* parent) : QAbstractScrollArea(parent) { g_tray = this; }
QNImageTray::~QNImageTray()
{
    // With trays A and then B built, deleting A leaves B registered. Deleting B first leaves null,
    // as A is not put back.
    if (g_tray == this)
        g_tray = nullptr;
}
QNImageTray* QNImageTray::Instance() { return g_tray; }
// Fails without a parent and then changes nothing. The order matters: the rectangle is in the new
// parent's coordinates, and setParent hides the widget, so show comes last. The third argument is
// not used.
bool QNImageTray::Create(const QRect& rect, QWidget* parent, int)
{
    if (!parent)
        return false;
    setParent(parent);
    setGeometry(rect);
    show();
    return true;
}
void QNImageTray::SetMode(int mode) { m_mode = mode; }
void QNImageTray::LayoutTray(bool) {}
// -1 stands for no picture at this point, as 0 would be a valid index.
int QNImageTray::TrayHitTest(int, int) const { return -1; }
int QNImageTray::GetTotalCount() const { return 0; }
int QNImageTray::GetVisibleCount() const { return 0; }
int QNImageTray::GetHiddenCount() const { return 0; }
int QNImageTray::GetSelectedCount() const { return 0; }
std::vector<Image*> QNImageTray::SelectedImages() const { return {}; }
Image* QNImageTray::CurrentImage() const { return nullptr; }
std::vector<Image*> QNImageTray::VisibleImages() const { return {}; }
std::vector<Image*> QNImageTray::HiddenImages() const { return {}; }
void QNImageTray::SelectAll(bool) {}
void QNImageTray::DeselectAll(bool) {}
void QNImageTray::InvertSelection(bool) {}
void QNImageTray::SetSelected(int, bool) {}
bool QNImageTray::IsSelected(int) const { return false; }
void QNImageTray::HideSelected() {}
void QNImageTray::HideNotSelected() {}
void QNImageTray::ShowAll() {}
void QNImageTray::RemoveSelected(bool) {}
void QNImageTray::Clear(bool) {}
void QNImageTray::ForgetImage(Image*) {}
void QNImageTray::StopWatchingImage(const Image*) {}
void QNImageTray::MarkSelectedComplete() {}
void QNImageTray::MarkSelectedIncomplete() {}
void QNImageTray::SortTray(int, bool) {}
void QNImageTray::AddImageWithThumbnail(Image*, bool) {}
void QNImageTray::ReloadThumbnail(Image*, bool) {}
void QNImageTray::StoreThumbnail(RasterImage&, Image*) {}
bool QNImageTray::StoreThumbnailFromFile(Image*) { return false; }
void QNImageTray::RefreshChangedThumbnails() {}
void QNImageTray::StartThumbnailLoader(int) {}
void QNImageTray::StartThumbnailLoaderForIds(const std::vector<long>&) {}
void QNImageTray::WatchImageFolder(Image*) {}
void QNImageTray::StopThumbnailLoader() {}
void QNImageTray::StopFolderWatcher() {}
bool QNImageTray::IsLoaderRunning() { return false; }
Image* QNImageTray::WatchedImage() { return nullptr; }
// One lock shared by all trays, created on first use. It is recursive, so a method holding it may
// call another that takes it on the same thread; each lock needs its own unlock.
std::recursive_mutex& QNImageTray::TrayListLock()
{
    static std::recursive_mutex lock;
    return lock;
}
// The loader and the watcher have separate events, so one can be told to stop without the other.
// Both are function statics and outlive any single tray.
QNStopEvent& QNImageTray::LoaderStopEvent()
{
    static QNStopEvent e;
    return e;
}
QNStopEvent& QNImageTray::WatcherStopEvent()
{
    static QNStopEvent e;
    return e;
}
void QNImageTray::DrawTray(QPainter&) {}
void QNImageTray::BuildTrayMenu(QMenu&, int) const {}
int QNImageTray::ShowTrayMenu(const QPoint&) { return 0; }
void QNImageTray::OnTrayCommand(int) {}
void QNImageTray::RegisterFrameCommands(QNFrameInterface*) {}
int QNImageTray::ClientWidth() const { return m_clientWidth; }
int QNImageTray::ClientHeight() const { return m_clientHeight; }
int QNImageTray::ColumnCount() const { return m_columnCount; }
int QNImageTray::RowCount() const { return m_rowCount; }
int QNImageTray::ContentHeight() const { return m_contentHeight; }
bool QNImageTray::FitsClient() const { return m_fitsClient; }
int QNImageTray::PageHeight() const { return m_pageHeight; }
int QNImageTray::ScrollPos() const { return m_scrollPos; }
int QNImageTray::AnchorIndex() const { return m_anchorIndex; }
bool QNImageTray::AnchorSelected() const { return m_anchorSelected; }
QString QNImageTray::Notice() const { return m_notice; }
void QNImageTray::VScroll(ScrollCode, int) {}
// These overrides pass on to the base class, which keeps the scroll area's own handling of its
// viewport and size working.
bool QNImageTray::event(QEvent* e) { return QAbstractScrollArea::event(e); }
bool QNImageTray::viewportEvent(QEvent* e) { return QAbstractScrollArea::viewportEvent(e); }
void QNImageTray::resizeEvent(QResizeEvent* e) { QAbstractScrollArea::resizeEvent(e); }
void QNImageTray::paintEvent(QPaintEvent*) {}
// An empty body leaves the event accepted, so it does not travel on to the parent widget as it
// would through the base handler.
void QNImageTray::mousePressEvent(QMouseEvent*) {}
void QNImageTray::mouseMoveEvent(QMouseEvent*) {}
void QNImageTray::mouseReleaseEvent(QMouseEvent*) {}
void QNImageTray::mouseDoubleClickEvent(QMouseEvent*) {}
void QNImageTray::wheelEvent(QWheelEvent*) {}
void QNImageTray::contextMenuEvent(QContextMenuEvent*) {}
void QNImageTray::scrollContentsBy(int, int) {}
void QNImageTray::OnSize() {}
void QNImageTray::OnTrayRepaint(int) {}
void QNImageTray::OnFolderChanged(unsigned) {}
void QNImageTray::OnClick(Qt::KeyboardModifiers, const QPoint&) {}
void QNImageTray::QueueLayout() {}
void QNImageTray::RepaintNow() {}
void QNImageTray::ApplyScrollBar(int, int, int) {}
void QNImageTray::DeselectAllUnlocked() {}
QString QNImageTray::NoticeFor(bool) const { return {}; }
// The result is a null pointer, so a caller has to test it before use.
std::unique_ptr<QImage> QNImageTray::DecodeThumbnail(Image*) { return {}; }
