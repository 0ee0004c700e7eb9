/*
 * Paints one month's square and bar and turns a left click into the clicked signal. The scale
 * governs everything drawn: with a scale of 0 paintEvent leaves the widget blank, otherwise
 * BarLength gives the bar's width. The press and release handlers share m_pressed, so a click
 * needs both halves on this widget.
 */
#include "browse/QNMonthBar.h"

#include "controls/ControlId.h"

#include <QMouseEvent>
#include <QPainter>

QNMonthBar::QNMonthBar(int year, int month, unsigned count, unsigned scale, QWidget* parent)
    : QWidget(parent), m_year(year), m_month(month), m_count(count), m_scale(scale)
{
    ControlId::Set(this, BaseId + month);
    setAttribute(Qt::WA_OpaquePaintEvent, false);
}

void QNMonthBar::SetMarked(bool marked)
{
    if (m_marked == marked)
        return;
    m_marked = marked;
    update();
}

int QNMonthBar::BarLength() const
{
    // The first 15 pixels belong to the square and its margin. With width 115, count 30 and scale
    // 60 the bar is 100 * 30 / 60 = 50 pixels; the product is taken in long long so that large
    // counts do not overflow.
    if (m_scale == 0 || width() <= 15)
        return 0;
    return static_cast<int>(static_cast<long long>(width() - 15) * m_count / m_scale);
}

void QNMonthBar::paintEvent(QPaintEvent*)
{
    if (m_scale == 0)
        return;
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Button));
    painter.fillRect(QRect(QPoint(7, 1), QPoint(14, 8)),
                     m_count > 0 ? QColor(128, 128, 128) : QColor(196, 196, 196));
    const int length = BarLength();
    if (length > 0)
        painter.fillRect(QRect(15, 1, length, 8), m_marked ? QColor(255, 0, 0) : QColor(0, 0, 128));
}

void QNMonthBar::mousePressEvent(QMouseEvent* event)
{
    m_pressed = event->button() == Qt::LeftButton;
    event->accept();
}

void QNMonthBar::mouseReleaseEvent(QMouseEvent* event)
{
    // A release outside the bar cancels the click.
    const bool click = m_pressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    m_pressed = false;
    event->accept();
    if (click)
        emit clicked(BaseId + m_month);
}
