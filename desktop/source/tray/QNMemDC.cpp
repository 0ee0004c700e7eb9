/*
 * Paints through an off-screen pixmap that the destructor copies to the target, or straight on the
 * target when no buffer was set up. The target painter must therefore outlive this object.
 */
#include "tray/QNMemDC.h"

#include <QPaintDevice>

QNMemDC::QNMemDC(QPainter* target, const QRect& rect)
    : m_target(target), m_rect(rect), m_direct(true)
{
    if (!target || !target->device())
        return;
    QPaintDevice* device = target->device();
    if (m_rect.isEmpty())
        m_rect = QRect(0, 0, device->width(), device->height());
    // Returning here leaves m_direct true, so painter() hands out the target itself.
    if (device->devType() == QInternal::Printer || m_rect.isEmpty())
        return;
    const qreal ratio = device->devicePixelRatioF();
    // The buffer is sized in device pixels: 100 x 50 at ratio 2 needs 200 x 100.
    m_buffer = QPixmap(m_rect.size() * ratio);
    m_buffer.setDevicePixelRatio(ratio);
    m_buffer.fill(Qt::transparent);
    m_direct = false;
    m_painter.begin(&m_buffer);
    m_painter.setFont(target->font());
    m_painter.setPen(target->pen());
    m_painter.setBrush(target->brush());
    // Drawing uses the target's coordinates: the buffer's origin is the rectangle's corner.
    m_painter.translate(-m_rect.topLeft());
}

QNMemDC::~QNMemDC()
{
    if (m_direct)
        return;
    // Painting on the pixmap has to end before the pixmap is drawn.
    m_painter.end();
    m_target->drawPixmap(m_rect.topLeft(), m_buffer);
}
