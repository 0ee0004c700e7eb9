/*
 * Keeps one part of a date or time control to digits and reports edits to its owner. Keys are
 * filtered before QLineEdit sees them, and the validator holds back other text from the input
 * method. After an edit NotifyIfChanged compares the text with the one kept at focus in and queues
 * a call to the owner. On focus out the owner judges a modified field, and the background shows
 * the verdict.
 */
#include "controls/QNDigitEdit.h"

#include "controls/ControlId.h"
#include "controls/QNDateTimeCtrl.h"

#include <QApplication>
#include <QFocusEvent>
#include <QHelpEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QToolTip>

const QColor QNDigitEdit::InvalidColour(255, 128, 128);

QNDigitEdit::QNDigitEdit(QWidget* parent) : QLineEdit(parent)
{
    // Digits only, whichever way text arrives; no clipboard or drag and drop road in.
    setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), this));
    setContextMenuPolicy(Qt::NoContextMenu);
    setAcceptDrops(false);
    setDragEnabled(false);
    connect(this, &QLineEdit::textChanged, this, [this] { m_modified = true; });
}

QNDigitEdit::~QNDigitEdit() = default;

bool QNDigitEdit::Create(const QRect& rect, QNDateTimeCtrl* owner, int id, int fieldIndex)
{
    if (m_owner)
        return false;
    m_owner = owner;
    m_fieldIndex = fieldIndex;
    m_id = id;
    ControlId::Set(this, id);
    setGeometry(rect);
    m_modified = false;
    m_invalid = false;
    ApplyColour();
    return true;
}

void QNDigitEdit::SetValid(bool valid)
{
    m_invalid = !valid;
    ApplyColour();
}

void QNDigitEdit::ApplyColour()
{
    QPalette p = palette();
    // The normal colour comes from the application's palette, since the field's own may still hold
    // the red of an earlier mark.
    p.setColor(QPalette::Base,
               m_invalid ? InvalidColour : QApplication::palette(this).color(QPalette::Base));
    setPalette(p);
    update();
}

void QNDigitEdit::NotifyIfChanged()
{
    if (!m_owner || text() == m_textAtFocus)
        return;
    QNDateTimeCtrl* owner = m_owner;
    const int id = m_id;
    // Queued, so the owner runs after the key or input event has been handled; with owner as the
    // context object the call is dropped if the owner is destroyed first.
    QMetaObject::invokeMethod(owner, [owner, id] { owner->OnFieldChanged(id); },
                              Qt::QueuedConnection);
}

void QNDigitEdit::focusInEvent(QFocusEvent* event)
{
    QLineEdit::focusInEvent(event);
    m_textAtFocus = text();
}

void QNDigitEdit::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    // Only a modified field is put to the owner; an unmodified one loses its mark without the
    // owner being asked.
    const bool refused = m_modified && m_owner && !m_owner->ValidateField(m_fieldIndex);
    m_invalid = refused;
    ApplyColour();
}

void QNDigitEdit::keyPressEvent(QKeyEvent* event)
{
    if (event->matches(QKeySequence::Paste) || event->matches(QKeySequence::Cut)) {
        event->accept();
        return;
    }
    const QString typed = event->text();
    // Backspace and the like carry no printable text and go on to QLineEdit; "7" passes, while "a"
    // or a space is swallowed here.
    if (!typed.isEmpty() && typed.at(0).isPrint()) {
        for (const QChar c : typed) {
            if (!m_allowedChars.contains(c)) {
                event->accept();
                return;
            }
        }
    }
    QLineEdit::keyPressEvent(event);
    NotifyIfChanged();
}

void QNDigitEdit::mousePressEvent(QMouseEvent* event)
{
    // The middle button pastes the selection on X11.
    if (event->button() == Qt::MiddleButton) {
        event->accept();
        return;
    }
    QLineEdit::mousePressEvent(event);
}

void QNDigitEdit::mouseReleaseEvent(QMouseEvent* event)
{
    // QLineEdit inserts the selection on release, so stopping the press alone would not be enough.
    if (event->button() == Qt::MiddleButton) {
        event->accept();
        return;
    }
    QLineEdit::mouseReleaseEvent(event);
}

void QNDigitEdit::inputMethodEvent(QInputMethodEvent* event)
{
    QLineEdit::inputMethodEvent(event);
    NotifyIfChanged();
}

bool QNDigitEdit::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        const QString tip = m_owner ? m_owner->InvalidEntryText() : QString();
        if (tip.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), tip, this);
        return true;
    }
    return QLineEdit::event(event);
}
