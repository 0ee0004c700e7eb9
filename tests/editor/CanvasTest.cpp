// The editor canvas: the picture's place in the pane, the mapping between pane and picture
// pixels (rounding, order, clamping), and the trim rectangle drawn, moved and resized with the
// mouse, also while zoomed and scrolled.

#include "editor/EditorFixture.h"

#include "editor/QNEditorCanvas.h"

#include <QApplication>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using QNEditorTest::Marked;

struct Rect {
    int l, t, r, b;
};

Rect Of(const Rectangle& r) { return {r.GetX1(), r.GetY1(), r.GetX2(), r.GetY2()}; }

bool operator==(const Rect& a, const Rect& b) { return a.l == b.l && a.t == b.t && a.r == b.r && a.b == b.b; }

std::ostream& operator<<(std::ostream& out, const Rect& r)
{
    return out << "(" << r.l << ", " << r.t << ", " << r.r << ", " << r.b << ")";
}

class CanvasTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        canvas.setFrameShape(QFrame::NoFrame);
        canvas.resize(400, 300);
        canvas.show();
        canvas.SetBitmap(RasterImage(Marked(200, 100)));
        canvas.SetZoomMode(QNEditorCanvas::ZoomActual);
    }

    void Send(QEvent::Type type, const QPoint& at, Qt::MouseButtons buttons)
    {
        QMouseEvent event(type, QPointF(at), canvas.viewport()->mapToGlobal(QPointF(at)), Qt::LeftButton, buttons,
                          Qt::NoModifier);
        QApplication::sendEvent(canvas.viewport(), &event);
    }
    // Presses the left button at from, moves to to, releases there.
    void Drag(const QPoint& from, const QPoint& to)
    {
        Send(QEvent::MouseButtonPress, from, Qt::LeftButton);
        Send(QEvent::MouseMove, (from + to) / 2, Qt::LeftButton);
        Send(QEvent::MouseMove, to, Qt::LeftButton);
        Send(QEvent::MouseButtonRelease, to, Qt::NoButton);
    }
    Rect Selection() const { return Of(canvas.GetSelection()); }

    QNEditorCanvas canvas;
};

TEST_F(CanvasTest, AtActualSizeThePictureIsCentredAndPanePixelsArePicturePixels)
{
    EXPECT_EQ(canvas.DisplayRect(), QRect(100, 100, 200, 100));
    EXPECT_EQ(canvas.GetZoomPercent(), 100);
    // 10 pixels right of the picture's left edge is picture column 10.
    EXPECT_EQ(Of(canvas.WindowToBitmapRect(Rectangle(110, 120, 150, 160))), (Rect{10, 20, 50, 60}));
    EXPECT_EQ(Of(canvas.BitmapToWindowRect(Rectangle(10, 20, 50, 60))), (Rect{110, 120, 150, 160}));
}

TEST_F(CanvasTest, PanePixelsAreRoundedOrderedAndClampedToThePicture)
{
    canvas.SetZoomPercent(200);  // 400 x 200 in the 400 x 300 pane: left 0, top 50
    ASSERT_EQ(canvas.DisplayRect(), QRect(0, 50, 400, 200));
    struct Case {
        Rect window;
        Rect bitmap;
    };
    const Case cases[] = {
        {{20, 50, 22, 52}, {10, 0, 11, 1}},      // whole picture pixels
        {{21, 51, 23, 53}, {11, 1, 12, 2}},      // exact halves round up
        {{399, 249, 21, 51}, {11, 1, 200, 100}}, // drawn backwards: ordered; 199.5 up to 200
        {{-40, 0, 500, 400}, {0, 0, 200, 100}},  // beyond the picture: clamped to 0..W, 0..H
        {{1, 49, 3, 51}, {1, 0, 2, 1}},          // -0.5 is floored to -1, then clamped to 0
    };
    for (const Case& c : cases)
        EXPECT_EQ(Of(canvas.WindowToBitmapRect(Rectangle(c.window.l, c.window.t, c.window.r, c.window.b))), c.bitmap)
            << c.window;
}

TEST_F(CanvasTest, ARubberBandBecomesTheSelectionAndAClickEmptiesIt)
{
    // Nothing happens outside selection mode.
    Drag({250, 180}, {120, 110});
    EXPECT_FALSE(canvas.HasSelection());

    canvas.SetSelectionMode(true);
    Drag({250, 180}, {120, 110});  // from bottom-right to top-left
    ASSERT_TRUE(canvas.HasSelection());
    EXPECT_EQ(Selection(), (Rect{20, 10, 150, 80}));

    Drag({90, 90}, {350, 250});  // reaching beyond the picture
    EXPECT_EQ(Selection(), (Rect{0, 0, 200, 100}));

    Drag({50, 50}, {50, 50});  // a click outside the rectangle without dragging
    EXPECT_FALSE(canvas.HasSelection());
    EXPECT_TRUE(canvas.TrackerRect().isNull());

    // Leaving selection mode and entering it again empties the selection.
    Drag({120, 110}, {250, 180});
    ASSERT_TRUE(canvas.HasSelection());
    canvas.SetSelectionMode(true);
    EXPECT_FALSE(canvas.HasSelection());
}

TEST_F(CanvasTest, TheRectangleIsMovedAndResizedByItsInsideAndItsHandles)
{
    canvas.SetSelectionMode(true);
    Drag({120, 110}, {250, 180});
    ASSERT_EQ(Selection(), (Rect{20, 10, 150, 80}));
    canvas.viewport()->grab();  // the tracker follows the selection when painted
    ASSERT_EQ(canvas.TrackerRect(), QRect(120, 110, 130, 70));

    Drag({150, 140}, {160, 145});  // inside: moved
    EXPECT_EQ(Selection(), (Rect{30, 15, 160, 85}));
    canvas.viewport()->grab();

    const QRect tracker = canvas.TrackerRect();
    const QPoint bottomRight(tracker.left() + tracker.width() + 3, tracker.top() + tracker.height() + 3);
    Drag(bottomRight, bottomRight + QPoint(20, 10));  // the bottom-right handle
    EXPECT_EQ(Selection(), (Rect{30, 15, 180, 95}));
}

TEST_F(CanvasTest, ARectangleDrawnZoomedAndScrolledKeepsItsPicturePixelsAfterZoomingOut)
{
    canvas.SetSelectionMode(true);
    canvas.SetZoomPercent(400);  // 800 x 400: scrolled both ways
    canvas.horizontalScrollBar()->setValue(100);
    canvas.verticalScrollBar()->setValue(50);
    const QRect d = canvas.DisplayRect();
    EXPECT_EQ(d.left(), -100);
    EXPECT_EQ(d.top(), -50);
    Drag({10, 10}, {90, 50});
    EXPECT_EQ(Selection(), (Rect{28, 15, 48, 25}));  // (10 + 100) / 4 = 27.5 rounds up

    canvas.SetZoomMode(QNEditorCanvas::ZoomFit);
    EXPECT_EQ(Selection(), (Rect{28, 15, 48, 25}));
    canvas.viewport()->grab();
    const Rect window = Of(canvas.BitmapToWindowRect(canvas.GetSelection()));
    EXPECT_EQ(canvas.TrackerRect(), QRect(window.l, window.t, window.r - window.l, window.b - window.t));
}

TEST_F(CanvasTest, ThePanToolScrollsAndTheOtherToolsLeaveTheSelectionAlone)
{
    canvas.SetToolType(QNEditorCanvas::ToolPan);
    canvas.SetZoomPercent(400);
    canvas.horizontalScrollBar()->setValue(100);
    canvas.verticalScrollBar()->setValue(60);
    Drag({200, 150}, {170, 130});  // the picture follows the pointer
    EXPECT_EQ(canvas.horizontalScrollBar()->value(), 130);
    EXPECT_EQ(canvas.verticalScrollBar()->value(), 80);
    EXPECT_FALSE(canvas.HasSelection());

    canvas.SetToolType(QNEditorCanvas::ToolMagnifier);
    Drag({200, 150}, {170, 130});
    EXPECT_EQ(canvas.horizontalScrollBar()->value(), 130);
    EXPECT_FALSE(canvas.HasSelection());
}

TEST_F(CanvasTest, ZoomStepsAndFit)
{
    canvas.SetZoomMode(QNEditorCanvas::ZoomFit);
    EXPECT_EQ(canvas.GetZoomPercent(), 200);  // 200 x 100 fits 400 x 300 twice
    canvas.SetZoomPercent(100);
    canvas.ZoomIn();
    EXPECT_EQ(canvas.GetZoomPercent(), 125);
    canvas.ZoomOut();
    canvas.ZoomOut();
    EXPECT_EQ(canvas.GetZoomPercent(), 75);
    canvas.SetZoomPercent(100000);
    EXPECT_EQ(canvas.GetZoomPercent(), QNEditorCanvas::MaxZoomPercent);

    QNEditorCanvas empty;
    EXPECT_EQ(empty.GetZoomPercent(), 0);
    empty.ZoomIn();  // nothing to zoom
    EXPECT_EQ(empty.GetZoomPercent(), 0);
}

} // namespace
