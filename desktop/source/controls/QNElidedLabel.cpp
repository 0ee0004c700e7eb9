/*
 * Keeps the whole text in m_full and hands QLabel a cut copy, made again whenever the text, the
 * size or the font changes.
 */
#include "controls/QNElidedLabel.h"

#include <QEvent>
#include <QFontMetrics>

QNElidedLabel::QNElidedLabel(const QString& text, QWidget* parent) : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    setWordWrap(false);
    SetFullText(text);
}

void QNElidedLabel::SetFullText(const QString& text)
{
    m_full = text;
    Elide();
    updateGeometry();
}

// Measured on the whole text, not the shown one; otherwise a label once cut would ask for its cut
// width and not grow back.
QSize QNElidedLabel::sizeHint() const
{
    const QMargins m = contentsMargins();
    const int extra = m.left() + m.right() + 2 * margin() + std::max(0, indent());
    return {fontMetrics().horizontalAdvance(m_full) + extra + 2, QLabel::sizeHint().height()};
}

QSize QNElidedLabel::minimumSizeHint() const
{
    const QMargins m = contentsMargins();
    return {fontMetrics().horizontalAdvance(QStringLiteral("M\u2026")) + m.left() + m.right() + 2 * margin(),
            QLabel::minimumSizeHint().height()};
}

void QNElidedLabel::resizeEvent(QResizeEvent* event)
{
    QLabel::resizeEvent(event);
    Elide();
}

void QNElidedLabel::changeEvent(QEvent* event)
{
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        Elide();
}

void QNElidedLabel::Elide()
{
    // indent() is negative while unset and then counts as 0.
    const int room = contentsRect().width() - 2 * margin() - std::max(0, indent());
    const QString shown = fontMetrics().elidedText(m_full, Qt::ElideRight, std::max(0, room));
    // Setting the same text again would ask for a new layout for nothing, often from within a
    // resize.
    if (shown != QLabel::text())
        QLabel::setText(shown);
    setToolTip(shown != m_full ? m_full : QString());
}
