#ifndef QN_UI_QNMEMDC_H
#define QN_UI_QNMEMDC_H

#include <QPainter>
#include <QPixmap>
#include <QRect>

// Flicker-free painting of a rectangle: drawing goes to an off-screen picture with the same
// coordinates as the target, which is copied onto the target when the object goes away.
// A printer target is drawn on directly.
//     QPainter target(this);
//     { QNMemDC dc(&target, event->rect()); dc->fillRect(...); dc->drawText(...); }
class QNMemDC {
public:
    // rect: the area to paint (empty: the target's whole device).
    explicit QNMemDC(QPainter* target, const QRect& rect = QRect());
    ~QNMemDC();
    QNMemDC(const QNMemDC&) = delete;
    QNMemDC& operator=(const QNMemDC&) = delete;

    QPainter* operator->() { return painter(); }
    QPainter* painter() { return m_direct ? m_target : &m_painter; }
    const QRect& rect() const { return m_rect; }
    bool IsOffScreen() const { return !m_direct; }

private:
    QPainter* m_target;
    QRect m_rect;
    bool m_direct;
    QPixmap m_buffer;
    QPainter m_painter;
};

#endif
