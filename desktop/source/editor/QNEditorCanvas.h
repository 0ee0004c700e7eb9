#ifndef QN_UI_QNEDITORCANVAS_H
#define QN_UI_QNEDITORCANVAS_H

#include "model/values/Rectangle.h"
#include "imaging/BackgroundTask.h"
#include "imaging/ProgressReporter.h"
#include "imaging/RasterImage.h"

#include <QAbstractScrollArea>
#include <QImage>
#include <QPoint>
#include <QRect>

#include <functional>
#include <memory>
#include <string>

class QNProgressWnd;
class QPainter;

// The view pane of the image editor: holds the picture being edited and shows it fitted to
// the window, at actual size or at a zoom percent, scrolled when it is larger than the pane.
// The left button pans (tool 1), shows a magnifying glass under the pointer while held
// (tool 5), or, in selection mode (the trim tool), draws, moves and resizes a trim rectangle
// whose position is kept in picture pixels. BeginProcessing and EndProcessing bracket an
// operation on the picture with a progress window that keeps the editor disabled.
//
// Coordinates: the picture is shown in a display rectangle D, centred in the pane, or scrolled
// along a side that is larger than the pane. WindowToBitmapRect and BitmapToWindowRect map
// between pane pixels and picture pixels with the current scale (pane pixels per picture pixel).
class QNEditorCanvas : public QAbstractScrollArea {
    Q_OBJECT

public:
    // Tools of the left button.
    static constexpr int ToolNone = 0;  // the trim rectangle (with selection mode on) or nothing
    static constexpr int ToolPan = 1;
    static constexpr int ToolMagnifier = 5;
    // Zoom modes.
    static constexpr int ZoomFit = 0;      // the whole picture in the pane
    static constexpr int ZoomActual = 2;   // one pane pixel per picture pixel
    static constexpr int ZoomPercent = 3;  // the percent last set
    // Zoom percent limits and the handle size of the trim rectangle (pixels).
    static constexpr int MinZoomPercent = 1;
    static constexpr int MaxZoomPercent = 3200;
    static constexpr int HandleSize = 6;
    // Side of the magnifying glass (pixels) and its enlargement over the current scale.
    static constexpr int MagnifierSide = 160;
    static constexpr int MagnifierFactor = 2;

    explicit QNEditorCanvas(QWidget* parent = nullptr);
    ~QNEditorCanvas() override;

    // ---- The picture
    RasterImage& Bitmap() { return m_bitmap; }
    const RasterImage& Bitmap() const { return m_bitmap; }
    // Replaces the picture (the zoom stays; the scroll bars follow) and repaints.
    void SetBitmap(const RasterImage& bitmap);
    // After the picture was changed in place: scroll bars, cached view and repaint.
    void BitmapChanged();
    // Loads the file into the picture; on a failure the picture stays as it was and the
    // imaging layer's exception passes on.
    void Load(const std::string& path);
    // Reads the file on a worker thread and replaces the picture when it arrives (a large
    // picture or a costly metafile takes a while), reduced when the whole would pass the
    // decoding limit (RasterImage::IsReduced); meanwhile a pane without a picture says
    // "UIPictureLoading". done gets the failure's message (empty on success) on the window's
    // thread; a later load, SetBitmap or the canvas's end drops the result.
    void LoadInBackground(const std::string& path, std::function<void(const std::string& error)> done);
    bool IsLoading() const { return m_loading; }
    // While off, changes of the picture are not painted (several steps show as one).
    void EnableAutoPaint(bool on);
    bool IsAutoPaint() const { return m_autoPaint; }

    // ---- Zoom and tools
    void SetZoomMode(int mode, bool repaint = true);
    int GetZoomMode() const { return m_zoomMode; }
    // The shown percent (truncated; fit mode: the percent that fits, at least 1); 0 without a
    // picture.
    int GetZoomPercent() const;
    // Shows the picture at that percent (clamped to the limits).
    void SetZoomPercent(int percent);
    // The next zoom step up or down from the shown percent.
    void ZoomIn();
    void ZoomOut();
    // Pane pixels per picture pixel.
    float GetScale() const;

    void SetToolType(int tool);
    int GetToolType() const { return m_tool; }

    // ---- The trim rectangle (picture pixels; left, top, right, bottom with right and bottom
    // exclusive)
    // Stores the flag and empties the selection and the tracker.
    void SetSelectionMode(bool on);
    bool GetSelectionMode() const { return m_selectionMode; }
    bool HasSelection() const;
    Rectangle GetSelection() const { return m_selection; }
    // The tracker's rectangle in pane coordinates (empty when none is shown).
    QRect TrackerRect() const { return m_tracker; }

    // ---- Coordinates
    // The display rectangle D of the picture in pane coordinates.
    QRect DisplayRect() const;
    Rectangle BitmapToWindowRect(const Rectangle& r) const;
    Rectangle WindowToBitmapRect(const Rectangle& r) const;

    // ---- Operations under a progress window
    void BeginProcessing();
    void EndProcessing();
    bool IsProcessing() const { return m_progress != nullptr; }
    // What the imaging operations report their progress to while processing.
    ProgressCallback Progress();
    // The library's status callback: moves the bar and lets waiting events run; always goes on.
    bool StatusCallBack(int percent);
    void EnableStatusCallBack(bool on) { m_statusCallbacks = on; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

    // Called after the picture is painted: the tracker over the picture in selection mode.
    virtual void OnPaintOverlay(QPainter& painter);

private:
    enum class Drag { None, Pan, Magnify, RubberBand, Move, Resize };
    // Hit test of the tracker: -1 nothing, 0 inside, 1-8 a handle (clockwise from top-left).
    int HitTracker(const QPoint& point) const;
    QRect HandleRect(int handle) const;
    void EndTracking(bool keep);
    void UpdateScrollBars();
    void UpdateCursor();
    void DrawMagnifier(QPainter& painter);
    const QImage& ViewImage() const;

    RasterImage m_bitmap;
    int m_zoomMode = ZoomFit;
    int m_percent = 100;
    int m_tool = ToolNone;
    bool m_autoPaint = true;
    bool m_selectionMode = false;
    Rectangle m_selection;
    QRect m_tracker;

    Drag m_drag = Drag::None;
    int m_handle = -1;
    QPoint m_pressPoint;
    QPoint m_lastPoint;
    QRect m_trackStart;

    std::unique_ptr<QNProgressWnd> m_progress;
    bool m_statusCallbacks = false;
    bool m_loading = false;
    BackgroundTask<RasterImage> m_reader{this};

    // The picture reduced to the shown scale (kept while scale and picture stay).
    mutable QImage m_view;
    mutable float m_viewScale = 0;
    mutable qint64 m_viewKey = 0;
};

#endif
