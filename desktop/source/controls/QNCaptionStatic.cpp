/*
 * Paints a one-line caption by hand, filling the whole rectangle before drawing the text, so that
 * the stored colour is used in place of the palette's text colour and QLabel's own painting plays
 * no part.
 */
#include "controls/QNCaptionStatic.h"

#include <QPainter>

QNCaptionStatic::QNCaptionStatic(QWidget* parent) : QNCaptionStatic(QString(), parent) {}

QNCaptionStatic::QNCaptionStatic(const QString& text, QWidget* parent)
    : QLabel(text, parent), m_textColor(palette().color(QPalette::Active, QPalette::HighlightedText))
{
    setTextFormat(Qt::PlainText);
    setWordWrap(false);
}

void QNCaptionStatic::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Button));
    painter.setPen(m_textColor);
    painter.setFont(font());
    painter.drawText(rect(), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, text());
}
