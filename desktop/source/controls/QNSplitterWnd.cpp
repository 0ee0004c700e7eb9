/*
 * A two-pane splitter whose bar obeys the pane limits kept here. The handle turns mouse moves into
 * a wanted position and hands it to DragBarTo, which clamps it and sets both sizes in one call.
 * The first show lays the panes out from the ideal sizes; an ideal set after that needs a call to
 * RecalcLayout, while a new minimum counts from the next drag.
 */
#include "controls/QNSplitterWnd.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

// The bar: painted flat, dragged through ClampBarPosition.
class QNSplitterWnd::Handle : public QSplitterHandle {
public:
    Handle(Qt::Orientation orientation, QNSplitterWnd* parent)
        : QSplitterHandle(orientation, parent), m_owner(parent)
    {
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), palette().color(QPalette::Button));
    }

    void mousePressEvent(QMouseEvent* event) override
    {
        if (event->button() == Qt::LeftButton) {
            m_pressed = true;
            m_offset = Pick(event->position().toPoint());
        }
        QSplitterHandle::mousePressEvent(event);
    }

    void mouseMoveEvent(QMouseEvent* event) override
    {
        // A drag is not passed on to Qt's handler, so the clamped position below is not overridden
        // by Qt's own move.
        if (!m_pressed || !(event->buttons() & Qt::LeftButton)) {
            QSplitterHandle::mouseMoveEvent(event);
            return;
        }
        // The pointer in the splitter, less the distance between the pointer and the bar's edge.
        const QPoint inSplitter = mapToParent(event->position().toPoint());
        m_owner->DragBarTo(Pick(inSplitter) - m_offset);
    }

    void mouseReleaseEvent(QMouseEvent* event) override
    {
        if (event->button() == Qt::LeftButton)
            m_pressed = false;
        QSplitterHandle::mouseReleaseEvent(event);
    }

private:
    int Pick(const QPoint& p) const { return orientation() == Qt::Horizontal ? p.x() : p.y(); }

    QNSplitterWnd* m_owner;
    bool m_pressed = false;
    int m_offset = 0;
};

QNSplitterWnd::QNSplitterWnd(Qt::Orientation orientation, QWidget* parent)
    : QSplitter(orientation, parent)
{
    setHandleWidth(BarWidth);
    setChildrenCollapsible(false);
    setOpaqueResize(true);
    setFrameShape(QFrame::NoFrame);
}

void QNSplitterWnd::SetPaneInfo(int pane, int ideal, int minimum)
{
    if (pane < 0 || pane > 1)
        return;
    m_ideal[pane] = ideal;
    // A negative minimum counts as 0, so the limits in ClampBarPosition stay within the splitter.
    m_minimum[pane] = std::max(0, minimum);
}

int QNSplitterWnd::PaneIdeal(int pane) const { return pane == 0 || pane == 1 ? m_ideal[pane] : 0; }

int QNSplitterWnd::PaneMinimum(int pane) const
{
    return pane == 0 || pane == 1 ? m_minimum[pane] : 0;
}

void QNSplitterWnd::RecalcLayout()
{
    m_ideal[0] = std::max(m_ideal[0], m_minimum[0]);
    // Stretch factors belong to panes already added, so they are set here and not in the
    // constructor, when there are none yet.
    setStretchFactor(0, 0);
    setStretchFactor(1, 1);
    const int extent = orientation() == Qt::Horizontal ? width() : height();
    // With an extent of 600 and an ideal of 200 the second pane gets 600 - 8 - 200 = 392.
    setSizes({m_ideal[0], std::max(0, extent - handleWidth() - m_ideal[0])});
    m_laidOut = true;
}

int QNSplitterWnd::ClampBarPosition(int wanted) const
{
    const int extent = orientation() == Qt::Horizontal ? width() : height();
    int position = std::max(wanted, m_minimum[0]);
    // Extent 500 with minimums 100 and 200: a wanted 400 becomes 500 - 8 - 200 = 292, a wanted 50
    // becomes 100. The result can be negative in a very small splitter; DragBarTo raises it to 0.
    position = std::min(position, extent - handleWidth() - m_minimum[1]);
    return position;
}

void QNSplitterWnd::DragBarTo(int wanted)
{
    if (count() < 2)
        return;
    const int position = ClampBarPosition(wanted);
    const int extent = orientation() == Qt::Horizontal ? width() : height();
    // Sizes set directly: the pane minimums of this class decide where a drag may go (the
    // children's own minimums still hold, as for any Qt widget).
    setSizes({std::max(0, position), std::max(0, extent - handleWidth() - position)});
}

QSplitterHandle* QNSplitterWnd::createHandle() { return new Handle(orientation(), this); }

void QNSplitterWnd::showEvent(QShowEvent* event)
{
    QSplitter::showEvent(event);
    // Hiding and showing again keeps the bar where the user left it.
    if (!m_laidOut)
        RecalcLayout();
}
