/*
 * Shows one picture in a scrolling pane and lets the mouse pan it, magnify it or draw a trim
 * rectangle on it. Painting and the conversions between pane and picture coordinates share
 * GetScale and DisplayRect, so they agree on where the picture lies. The trim rectangle is held
 * twice, as m_selection in picture coordinates and as m_tracker in pane coordinates: a drag
 * changes the tracker, its end writes the selection, and painting at rest derives the tracker from
 * the selection again. After a change of picture or zoom UpdateScrollBars has to run before the
 * repaint, because DisplayRect reads the bars' values.
 */
#include "editor/QNEditorCanvas.h"

#include "xml/XercesLabelFile.h"
#include "imaging/ImageFileReader.h"
#include "text/LabelFormatter.h"
#include "controls/QNProgressWnd.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPaintEvent>
#include <QScrollBar>

#include <algorithm>
#include <cmath>

namespace {

// The steps of ZoomIn and ZoomOut (percent).
constexpr int ZoomSteps[] = {1,   2,   3,   5,   8,   10,  15,  20,   25,   33,   50,   67,  75,
                             100, 125, 150, 200, 300, 400, 600, 800, 1200, 1600, 2400, 3200};

// A picture coordinate from a pane coordinate divided by the scale: halves and above round up,
// below down (so negative values are floored).
int ToBitmapCoordinate(double value)
{
    double whole = 0;
    // modf gives the fraction the sign of the value, so a negative one does not reach 0.5: 2.5
    // gives 3, 2.4 gives 2, -0.2 gives -1.
    const double fraction = std::modf(value, &whole);
    return static_cast<int>(fraction >= 0.5 ? std::ceil(value) : std::floor(value));
}

QString ProcessingTitle() { return LabelText(XercesLabelFile::Instance().GetLabel("UIImageEditorProcessing")); }

} // namespace

QNEditorCanvas::QNEditorCanvas(QWidget* parent) : QAbstractScrollArea(parent)
{
    setFrameShape(QFrame::StyledPanel);
    setFrameShadow(QFrame::Sunken);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setBackgroundRole(QPalette::Window);
    // paintEvent fills the background itself.
    viewport()->setAutoFillBackground(false);
    viewport()->setMouseTracking(true);
    UpdateCursor();
}

QNEditorCanvas::~QNEditorCanvas() = default;

// ---- The picture ---------------------------------------------------------------------------

void QNEditorCanvas::SetBitmap(const RasterImage& bitmap)
{
    // A picture set directly takes the place of a load in progress, so the reader is told to
    // cancel and the loading mark goes too.
    m_reader.Cancel();
    m_loading = false;
    m_bitmap = bitmap;
    BitmapChanged();
}

void QNEditorCanvas::BitmapChanged()
{
    // A null view makes ViewImage build its scaled copy anew at the next paint that needs it.
    m_view = QImage();
    m_viewScale = 0;
    UpdateScrollBars();
    // With automatic painting off the scroll bars still follow the picture; EnableAutoPaint(true)
    // makes up for the repaint.
    if (m_autoPaint)
        viewport()->update();
}

void QNEditorCanvas::Load(const std::string& path) { SetBitmap(ImageFileReader::Load(path, Progress())); }

void QNEditorCanvas::LoadInBackground(const std::string& path,
                                      std::function<void(const std::string& error)> done)
{
    // The loading text is painted while there is no picture; an earlier picture stays in view
    // until the new one arrives, and also when the load fails.
    m_loading = true;
    viewport()->update();
    m_reader.Run([path] { return ImageFileReader::LoadForViewing(path); },
                 [this, done](RasterImage picture, const std::string& error) {
                     // Cleared before either repaint, so a failed load does not leave the loading
                     // text standing. The caller's function runs last and finds the new picture
                     // already set.
                     m_loading = false;
                     if (error.empty())
                         SetBitmap(picture);
                     else
                         viewport()->update();
                     if (done)
                         done(error);
                 });
}

void QNEditorCanvas::EnableAutoPaint(bool on)
{
    m_autoPaint = on;
    if (on) {
        UpdateScrollBars();
        viewport()->update();
    }
}

// ---- Zoom and tools ------------------------------------------------------------------------

float QNEditorCanvas::GetScale() const
{
    // Also keeps the divisions below from meeting a picture without width or height.
    if (!m_bitmap.IsAllocated())
        return 1.0f;
    switch (m_zoomMode) {
    case ZoomFit: {
        // The pane without scroll bars: a fitted picture needs none.
        const QSize pane = maximumViewportSize();
        // The tighter side decides: a 1600 x 900 picture in an 800 x 600 pane gives 0.5 and 0.67,
        // so 0.5. A small picture is enlarged: 400 x 300 in the same pane gives 2.
        const float sx = static_cast<float>(std::max(pane.width(), 1)) / static_cast<float>(m_bitmap.GetWidth());
        const float sy = static_cast<float>(std::max(pane.height(), 1)) / static_cast<float>(m_bitmap.GetHeight());
        return std::max(std::min(sx, sy), MinZoomPercent / 100.0f);
    }
    case ZoomActual:
        return 1.0f;
    default:
        return static_cast<float>(m_percent) / 100.0f;
    }
}

int QNEditorCanvas::GetZoomPercent() const
{
    if (!m_bitmap.IsAllocated())
        return 0;
    // The fraction is cut off, so a fitted scale of 0.667 reads as 66. The upper limit applies to
    // this number; a fitted scale itself may be larger.
    return std::clamp(static_cast<int>(GetScale() * 100.0f), MinZoomPercent, MaxZoomPercent);
}

void QNEditorCanvas::SetZoomMode(int mode, bool repaint)
{
    // Any other value means ZoomPercent, with the percentage last set.
    m_zoomMode = mode == ZoomActual ? ZoomActual : mode == ZoomFit ? ZoomFit : ZoomPercent;
    UpdateScrollBars();
    if (repaint)
        viewport()->update();
}

void QNEditorCanvas::SetZoomPercent(int percent)
{
    // The point of the picture in the middle of the pane stays there.
    const QRect before = DisplayRect();
    // Position and scale have to be read before m_percent and the mode change, since both are
    // computed from them.
    const float oldScale = GetScale();
    const QPoint middle = viewport()->rect().center();
    const double bx = (middle.x() - before.left()) / static_cast<double>(oldScale);
    const double by = (middle.y() - before.top()) / static_cast<double>(oldScale);

    m_percent = std::clamp(percent, MinZoomPercent, MaxZoomPercent);
    m_zoomMode = ZoomPercent;
    // The new ranges come before the new values, because setValue cuts a value to the range in
    // force. Example: a pane 400 wide with its middle at 199, scrolled to 300 at 100%, has picture
    // column 499 there. At 200% the value becomes 998 - 199 = 799, which the old range of a
    // picture 1000 wide (0 to 600) would cut to 600. Near the picture's edge the cut still happens
    // and the middle shifts.
    UpdateScrollBars();
    const float scale = GetScale();
    horizontalScrollBar()->setValue(static_cast<int>(bx * scale) - middle.x());
    verticalScrollBar()->setValue(static_cast<int>(by * scale) - middle.y());
    viewport()->update();
}

void QNEditorCanvas::ZoomIn()
{
    if (!m_bitmap.IsAllocated())
        return;
    const int current = GetZoomPercent();
    // Takes the first step above the current percentage, which need not be a step itself: a fitted
    // 60 goes to 67. At the last step nothing happens. Stepping leaves the fitted mode, as
    // SetZoomPercent does.
    for (int step : ZoomSteps)
        if (step > current) {
            SetZoomPercent(step);
            return;
        }
}

void QNEditorCanvas::ZoomOut()
{
    if (!m_bitmap.IsAllocated())
        return;
    const int current = GetZoomPercent();
    // Searched from the large end, so the nearest smaller step is found first: 60 goes to 50.
    for (auto it = std::rbegin(ZoomSteps); it != std::rend(ZoomSteps); ++it)
        if (*it < current) {
            SetZoomPercent(*it);
            return;
        }
}

void QNEditorCanvas::SetToolType(int tool)
{
    m_tool = tool;
    // A drag in progress is dropped, not finished: m_selection keeps the value it had.
    m_drag = Drag::None;
    UpdateCursor();
    viewport()->update();
}

void QNEditorCanvas::UpdateCursor()
{
    // Selection mode comes before the tool, in the same order as in mousePressEvent.
    if (m_selectionMode || m_tool == ToolMagnifier)
        viewport()->setCursor(Qt::CrossCursor);
    else if (m_tool == ToolPan)
        viewport()->setCursor(m_drag == Drag::Pan ? Qt::ClosedHandCursor : Qt::OpenHandCursor);
    else
        viewport()->setCursor(Qt::ArrowCursor);
}

// ---- The trim rectangle --------------------------------------------------------------------

void QNEditorCanvas::SetSelectionMode(bool on)
{
    // Switching in either direction clears the rectangle, so turning the mode on again starts
    // afresh. A pan or magnifier drag goes on.
    m_selectionMode = on;
    m_selection = Rectangle();
    m_tracker = QRect();
    if (m_drag == Drag::RubberBand || m_drag == Drag::Move || m_drag == Drag::Resize)
        m_drag = Drag::None;
    UpdateCursor();
    viewport()->update();
}

bool QNEditorCanvas::HasSelection() const
{
    return m_selectionMode && m_selection.GetWidth() > 0 && m_selection.GetHeight() > 0;
}

// ---- Coordinates ---------------------------------------------------------------------------

QRect QNEditorCanvas::DisplayRect() const
{
    const QSize pane = viewport()->size();
    const int cl = 0, ct = 0, cr = pane.width(), cb = pane.height();
    const float z = GetScale();
    int left = 0, top = 0;
    int right = static_cast<int>(z * static_cast<float>(m_bitmap.GetWidth()));
    int bottom = static_cast<int>(z * static_cast<float>(m_bitmap.GetHeight()));
    // Centres the picture: 200 wide in a pane of 400 gives dx = 200 - 100 = 100, so it covers 100
    // to 300.
    const int dx = (cl + cr) / 2 - (left + right) / 2;
    const int dy = (ct + cb) / 2 - (top + bottom) / 2;
    left += dx;
    right += dx;
    top += dy;
    bottom += dy;
    // A side larger than the pane is placed by its scroll bar instead. 1000 wide in 400 is centred
    // at -300 to 700; with the bar at 50 it becomes -50 to 950. The right edge is computed first
    // because it still needs the centred left one.
    if (right - left > cr - cl) {
        const int p = horizontalScrollBar()->value();
        right = right - p - left;
        left = -p;
    }
    if (bottom - top > cb - ct) {
        const int p = verticalScrollBar()->value();
        bottom = bottom - p - top;
        top = -p;
    }
    return QRect(QPoint(left, top), QSize(right - left, bottom - top));
}

Rectangle QNEditorCanvas::BitmapToWindowRect(const Rectangle& r) const
{
    const float z = GetScale();
    const QRect d = DisplayRect();
    // Cuts to whole pixels just as DisplayRect does, so a rectangle around the whole picture lands
    // exactly on the edges of the painted picture.
    auto scale = [z](int v) { return static_cast<int>(z * static_cast<float>(v)); };
    return Rectangle(scale(r.GetX1()) + d.left(), scale(r.GetY1()) + d.top(), scale(r.GetX2()) + d.left(),
                     scale(r.GetY2()) + d.top());
}

Rectangle QNEditorCanvas::WindowToBitmapRect(const Rectangle& r) const
{
    const double z = GetScale();
    const QRect d = DisplayRect();
    int left = ToBitmapCoordinate((r.GetX1() - d.left()) / z);
    int top = ToBitmapCoordinate((r.GetY1() - d.top()) / z);
    int right = ToBitmapCoordinate((r.GetX2() - d.left()) / z);
    int bottom = ToBitmapCoordinate((r.GetY2() - d.top()) / z);
    // The conversion accepts corners in any order.
    if (left > right)
        std::swap(left, right);
    if (top > bottom)
        std::swap(top, bottom);
    const int w = m_bitmap.GetWidth(), h = m_bitmap.GetHeight();
    // The far edges may equal the width and height, so a drag beyond the picture selects up to its
    // border. A rectangle wholly beside the picture has both edges clamped to the same value and
    // comes out empty; EndTracking then drops it.
    return Rectangle(std::clamp(left, 0, w), std::clamp(top, 0, h), std::clamp(right, 0, w),
                     std::clamp(bottom, 0, h));
}

// ---- Operations under a progress window ----------------------------------------------------

void QNEditorCanvas::BeginProcessing()
{
    const QString title = ProcessingTitle();
    m_progress = std::make_unique<QNProgressWnd>(this, title, false);
    // An operation runs to its end: a close of the window is refused, so that it stays up
    // (and the editor disabled) until the operation is done.
    m_progress->SetCloseCancels(false);
    m_progress->BeginModal(title, false);
    m_progress->SetRange(0, 100, 1);
    m_progress->SetText(title, {});
    // Switched on last, once the window can take a position. EndProcessing goes the opposite way:
    // callbacks off, then the window.
    EnableStatusCallBack(true);
}

void QNEditorCanvas::EndProcessing()
{
    EnableStatusCallBack(false);
    m_progress.reset();
}

ProgressCallback QNEditorCanvas::Progress()
{
    // The returned function holds this canvas and must not outlive it. It returns true whatever
    // the percentage, so it does not ask an operation to stop.
    return [this](int percent) {
        if (m_statusCallbacks)
            StatusCallBack(percent);
        return true;
    };
}

bool QNEditorCanvas::StatusCallBack(int percent)
{
    if (m_progress) {
        m_progress->SetPos(percent);
        m_progress->PumpMessages(false);
    }
    return true;
}

// ---- Painting ------------------------------------------------------------------------------

const QImage& QNEditorCanvas::ViewImage() const
{
    const float z = GetScale();
    const qint64 key = m_bitmap.GetImage().cacheKey();
    // The scaled copy is kept between paints, as smooth scaling is slow. Qt gives an image a new
    // cache key when its pixels change, so an edited picture is scaled again even at the same
    // zoom.
    if (m_view.isNull() || m_viewScale != z || m_viewKey != key) {
        const QRect d = DisplayRect();
        // A thin picture can shrink to 0 pixels at a low zoom (30 wide at 1%), and scaling to an
        // empty size would give a null image.
        m_view = m_bitmap.GetImage().scaled(std::max(d.width(), 1), std::max(d.height(), 1),
                                            Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        m_viewScale = z;
        m_viewKey = key;
    }
    return m_view;
}

void QNEditorCanvas::paintEvent(QPaintEvent* event)
{
    QPainter painter(viewport());
    painter.fillRect(event->rect(), palette().color(QPalette::Window));
    if (!m_bitmap.IsAllocated()) {
        if (m_loading) {
            painter.setPen(palette().color(QPalette::PlaceholderText));
            painter.drawText(viewport()->rect(), Qt::AlignCenter | Qt::TextSingleLine,
                             LabelText(XercesLabelFile::Instance().GetLabel("UIPictureLoading")));
        }
        return;
    }
    const QRect d = DisplayRect();
    // Below 100% the smooth, cached copy is drawn. From 100% up the painter enlarges the picture
    // itself, since a full copy could be huge: 1000 pixels at 3200% would be 32000 wide.
    if (GetScale() < 1.0f)
        painter.drawImage(d.topLeft(), ViewImage());
    else
        painter.drawImage(d, m_bitmap.GetImage());
    OnPaintOverlay(painter);
    // Drawn last, so that the lens lies over picture and overlay.
    if (m_drag == Drag::Magnify)
        DrawMagnifier(painter);
}

void QNEditorCanvas::OnPaintOverlay(QPainter& painter)
{
    if (!m_selectionMode)
        return;
    // At rest the tracker is recomputed at each paint and so follows scrolling and zooming;
    // HitTracker relies on that. During a drag the mouse handlers own it and it must not be
    // overwritten here.
    if (m_drag == Drag::None) {
        if (!HasSelection())
            return;
        const Rectangle r = BitmapToWindowRect(m_selection);
        m_tracker = QRect(r.GetX1(), r.GetY1(), r.GetWidth(), r.GetHeight());
    }
    // True right after a rubber band's press, when the tracker is still 0 x 0.
    if (m_tracker.isNull())
        return;
    // A one-pixel pen draws a rectangle one pixel wider and higher than its size, hence the -1.
    const QRect outline = m_tracker.normalized().adjusted(0, 0, -1, -1);
    painter.save();
    // Black dots over a white line show on dark and light pictures alike.
    painter.setPen(QPen(Qt::white, 1, Qt::SolidLine));
    painter.drawRect(outline);
    painter.setPen(QPen(Qt::black, 1, Qt::DotLine));
    painter.drawRect(outline);
    if (m_drag != Drag::RubberBand)
        for (int h = 1; h <= 8; ++h)
            painter.fillRect(HandleRect(h), Qt::black);
    painter.restore();
}

void QNEditorCanvas::DrawMagnifier(QPainter& painter)
{
    const QRect d = DisplayRect();
    const double z = GetScale();
    const double bx = (m_lastPoint.x() - d.left()) / z;
    const double by = (m_lastPoint.y() - d.top()) / z;
    // The square of the picture that fills the lens, so that the lens enlarges by MagnifierFactor
    // on top of the current zoom. If the lens were 200 wide and the factor 2, a scale of 0.5 would
    // give 200 picture pixels, a scale of 1 would give 100.
    const double side = MagnifierSide / (z * MagnifierFactor);
    const QRectF source(bx - side / 2, by - side / 2, side, side);
    const QRect box(m_lastPoint.x() - MagnifierSide / 2, m_lastPoint.y() - MagnifierSide / 2, MagnifierSide,
                    MagnifierSide);
    painter.save();
    painter.setClipRect(box);
    // Shows through where the source square reaches past the picture's edge.
    painter.fillRect(box, palette().color(QPalette::Window));
    painter.drawImage(QRectF(box), m_bitmap.GetImage(), source);
    painter.setClipping(false);
    painter.setPen(QPen(Qt::black, 1));
    painter.drawRect(box.adjusted(0, 0, -1, -1));
    painter.restore();
}

// ---- Scrolling -----------------------------------------------------------------------------

void QNEditorCanvas::UpdateScrollBars()
{
    const float z = GetScale();
    const int w = m_bitmap.IsAllocated() ? static_cast<int>(z * static_cast<float>(m_bitmap.GetWidth())) : 0;
    const int h = m_bitmap.IsAllocated() ? static_cast<int>(z * static_cast<float>(m_bitmap.GetHeight())) : 0;
    // A picture that fits the pane without scroll bars gets none (the bars would take the room
    // that made them necessary).
    const QSize full = maximumViewportSize();
    const bool fits = w <= full.width() && h <= full.height();
    const QSize pane = fits ? full : viewport()->size();
    // The range is what does not fit: 1000 in a pane of 400 gives 0 to 600. Showing or hiding a
    // bar resizes the viewport, and resizeEvent comes back here with the new size.
    horizontalScrollBar()->setRange(0, std::max(0, w - pane.width()));
    horizontalScrollBar()->setPageStep(std::max(pane.width(), 1));
    horizontalScrollBar()->setSingleStep(20);
    verticalScrollBar()->setRange(0, std::max(0, h - pane.height()));
    verticalScrollBar()->setPageStep(std::max(pane.height(), 1));
    verticalScrollBar()->setSingleStep(20);
}

void QNEditorCanvas::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    UpdateScrollBars();
}

// The whole pane is repainted, since DisplayRect takes the picture's new place from the bars.
void QNEditorCanvas::scrollContentsBy(int, int) { viewport()->update(); }

// ---- The mouse -----------------------------------------------------------------------------

QRect QNEditorCanvas::HandleRect(int handle) const
{
    const QRect r = m_tracker.normalized();
    const int s = HandleSize;
    // The handles lie outside the rectangle, against its corners and the middles of its sides. For
    // left 100, width 200 and a handle of 8 the columns would start at 92, 196 and 300.
    const int xs[3] = {r.left() - s, r.left() + r.width() / 2 - s / 2, r.left() + r.width()};
    const int ys[3] = {r.top() - s, r.top() + r.height() / 2 - s / 2, r.top() + r.height()};
    // 1 top-left, 2 top, 3 top-right, 4 right, 5 bottom-right, 6 bottom, 7 bottom-left, 8 left.
    static const int column[9] = {0, 0, 1, 2, 2, 2, 1, 0, 0};
    // Entry 0 of both tables is a filler, as handles count from 1.
    static const int row[9] = {0, 0, 0, 0, 1, 2, 2, 2, 1};
    return QRect(xs[column[handle]], ys[row[handle]], s, s);
}

int QNEditorCanvas::HitTracker(const QPoint& point) const
{
    // Gives 1 to 8 for a handle, 0 for the inside and -1 for anywhere else. Handles of a very
    // small rectangle overlap, and the lowest number wins.
    if (m_tracker.isNull() || !HasSelection())
        return -1;
    for (int h = 1; h <= 8; ++h)
        if (HandleRect(h).contains(point))
            return h;
    return m_tracker.normalized().contains(point) ? 0 : -1;
}

void QNEditorCanvas::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || IsProcessing() || !m_bitmap.IsAllocated()) {
        QAbstractScrollArea::mousePressEvent(event);
        return;
    }
    setFocus(Qt::MouseFocusReason);
    const QPoint p = event->position().toPoint();
    m_pressPoint = p;
    m_lastPoint = p;
    if (m_selectionMode) {
        // Move and resize are computed from this start, and Escape returns to it.
        m_trackStart = m_tracker;
        m_handle = HitTracker(p);
        // A press away from the rectangle starts a new one. The old selection stays in m_selection
        // until EndTracking replaces or clears it.
        if (m_handle < 0) {
            m_drag = Drag::RubberBand;
            m_tracker = QRect(p, QSize(0, 0));
        } else {
            m_drag = m_handle == 0 ? Drag::Move : Drag::Resize;
        }
    } else if (m_tool == ToolPan) {
        m_drag = Drag::Pan;
    } else if (m_tool == ToolMagnifier) {
        m_drag = Drag::Magnify;
    }
    // Comes after m_drag is set, because the closed hand depends on it.
    UpdateCursor();
    viewport()->update();
}

void QNEditorCanvas::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint p = event->position().toPoint();
    const QPoint delta = p - m_lastPoint;
    switch (m_drag) {
    case Drag::None:
        return;
    case Drag::Pan:
        // Subtracted, so that the picture follows the pointer: dragging right by 10 lowers the
        // value by 10.
        horizontalScrollBar()->setValue(horizontalScrollBar()->value() - delta.x());
        verticalScrollBar()->setValue(verticalScrollBar()->value() - delta.y());
        break;
    case Drag::Magnify:
        break;
    case Drag::RubberBand:
        m_tracker = QRect(std::min(p.x(), m_pressPoint.x()), std::min(p.y(), m_pressPoint.y()),
                          std::abs(p.x() - m_pressPoint.x()), std::abs(p.y() - m_pressPoint.y()));
        break;
    case Drag::Move:
        // Measured from the press and not from the last move, so the offset between pointer and
        // rectangle stays the same throughout.
        m_tracker = m_trackStart.translated(p - m_pressPoint);
        break;
    case Drag::Resize: {
        const QPoint moved = p - m_pressPoint;
        int l = m_trackStart.left(), t = m_trackStart.top();
        // Computed from the width because QRect::right() is one less than the edge needed here.
        int r = l + m_trackStart.width(), b = t + m_trackStart.height();
        if (m_handle == 1 || m_handle == 7 || m_handle == 8)
            l += moved.x();
        if (m_handle == 3 || m_handle == 4 || m_handle == 5)
            r += moved.x();
        if (m_handle == 1 || m_handle == 2 || m_handle == 3)
            t += moved.y();
        if (m_handle == 5 || m_handle == 6 || m_handle == 7)
            b += moved.y();
        // An edge may be dragged across the opposite one: edges 100 and 300 with the left moved by
        // 250 become 350 and 300, which gives a rectangle from 300, 50 wide.
        m_tracker = QRect(QPoint(std::min(l, r), std::min(t, b)), QSize(std::abs(r - l), std::abs(b - t)));
        break;
    }
    }
    m_lastPoint = p;
    viewport()->update();
}

void QNEditorCanvas::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || m_drag == Drag::None) {
        QAbstractScrollArea::mouseReleaseEvent(event);
        return;
    }
    // The release point counts as a last move, so the result matches where the button was let go.
    mouseMoveEvent(event);
    EndTracking(true);
}

void QNEditorCanvas::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && m_drag != Drag::None) {
        EndTracking(false);
        return;
    }
    QAbstractScrollArea::keyPressEvent(event);
}

void QNEditorCanvas::EndTracking(bool keep)
{
    const Drag drag = m_drag;
    // Reset before UpdateCursor, which reads it; the local copy tells the steps below what has
    // ended.
    m_drag = Drag::None;
    UpdateCursor();
    // Escape or a plain click ends up here as well, so a click outside the rectangle clears an
    // earlier selection.
    if (drag == Drag::RubberBand && (!keep || m_tracker.width() == 0 || m_tracker.height() == 0)) {
        // No rectangle drawn: the selection goes.
        m_selection = Rectangle();
        m_tracker = QRect();
    } else if (drag == Drag::Move || drag == Drag::Resize) {
        // On Escape m_selection needs no restoring, as a drag does not touch it before this point.
        if (!keep)
            m_tracker = m_trackStart;
        else
            m_selection = WindowToBitmapRect(Rectangle(m_tracker.left(), m_tracker.top(),
                                                       m_tracker.left() + m_tracker.width(),
                                                       m_tracker.top() + m_tracker.height()));
    } else if (drag == Drag::RubberBand) {
        // The next paint derives the tracker from these whole picture coordinates, so at a high
        // zoom the outline snaps to pixel borders after the release.
        m_selection = WindowToBitmapRect(Rectangle(m_tracker.left(), m_tracker.top(),
                                                   m_tracker.left() + m_tracker.width(),
                                                   m_tracker.top() + m_tracker.height()));
    }
    // Clamping to the picture can leave nothing, as when the rectangle was drawn or moved wholly
    // beside it; then there is no selection.
    if ((drag == Drag::RubberBand || drag == Drag::Move || drag == Drag::Resize) &&
        (m_selection.GetWidth() <= 0 || m_selection.GetHeight() <= 0)) {
        m_selection = Rectangle();
        m_tracker = QRect();
    }
    viewport()->update();
}
