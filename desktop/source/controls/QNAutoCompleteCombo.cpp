/*
 * Keeps an editable combo's selection and edit text in step while matching counts case. The
 * searches hand the combo's own model to the list class's static FindItem, so the combo and its
 * drop-down agree on what matches. A new edit field comes with a completer that ignores case, so
 * the setting is applied again whenever the field may have been replaced: after setEditable, on
 * show, on focus and before the list opens. ShowText, AddString and showPopup move the selection
 * behind a signal blocker; SelectString lets its signals out.
 */
#include "controls/QNAutoCompleteCombo.h"

#include "controls/QNAutoCompleteList.h"

#include <QCompleter>
#include <QLineEdit>
#include <QSignalBlocker>

QNAutoCompleteCombo::QNAutoCompleteCombo(QWidget* parent) : QComboBox(parent)
{
    m_list = new QNAutoCompleteList(this);
    setView(m_list);
    setInsertPolicy(QComboBox::NoInsert);
    MakeMatchingCaseSensitive();
}

QNAutoCompleteCombo::~QNAutoCompleteCombo() = default;

void QNAutoCompleteCombo::MakeMatchingCaseSensitive()
{
    // The completer of an editable combo also decides how the combo matches the typed text
    // against its items when editing ends; Qt makes it ignore case.
    if (QLineEdit* edit = lineEdit()) {
        if (QCompleter* completer = edit->completer())
            completer->setCaseSensitivity(Qt::CaseSensitive);
    }
}

void QNAutoCompleteCombo::setEditable(bool editable)
{
    // QComboBox::setEditable is not virtual, so a call through a base pointer misses this one; the
    // show and focus handlers make up for it.
    QComboBox::setEditable(editable);
    MakeMatchingCaseSensitive();
}

int QNAutoCompleteCombo::FindString(int start, const QString& text) const
{
    return QNAutoCompleteList::FindItem(model(), modelColumn(), start, text, false);
}

int QNAutoCompleteCombo::FindStringExact(int start, const QString& text) const
{
    return QNAutoCompleteList::FindItem(model(), modelColumn(), start, text, true);
}

int QNAutoCompleteCombo::SelectString(int start, const QString& text)
{
    const int index = FindString(start, text);
    if (index >= 0)
        setCurrentIndex(index);
    return index;
}

void QNAutoCompleteCombo::ShowText(const QString& text)
{
    const QSignalBlocker quiet(this);
    // The index goes first: setting it overwrites the edit text with the item's text, or clears it
    // for -1.
    setCurrentIndex(FindStringExact(-1, text));
    if (isEditable())
        setEditText(text);
}

int QNAutoCompleteCombo::AddString(const QString& text)
{
    int index = count();
    if (m_sorted) {
        index = 0;
        // The <= places a new entry behind its equals: "nikon" added to Canon, Nikon, Sony steps
        // past Nikon and gets index 2.
        while (index < count() && QString::compare(itemText(index), text, Qt::CaseInsensitive) <= 0)
            ++index;
    }
    // Adding never selects: Qt would select the first item put into an empty combo.
    const bool wasEmpty = count() == 0;
    const QString editText = isEditable() ? currentText() : QString();
    insertItem(index, text);
    if (wasEmpty && currentIndex() == 0) {
        const QSignalBlocker quiet(this);
        setCurrentIndex(-1);
        if (isEditable())
            setEditText(editText);
    }
    return index;
}

void QNAutoCompleteCombo::showPopup()
{
    if (!m_busy && isEditable()) {
        m_busy = true;
        MakeMatchingCaseSensitive();
        const QString text = currentText();
        const int index = FindStringExact(-1, text);
        {
            const QSignalBlocker quiet(this);
            setCurrentIndex(index);
            setEditText(text);
        }
        if (QLineEdit* edit = lineEdit()) {
            edit->deselect();
            edit->setCursorPosition(static_cast<int>(text.size()));
        }
        m_busy = false;
    }
    QComboBox::showPopup();
}

void QNAutoCompleteCombo::showEvent(QShowEvent* event)
{
    MakeMatchingCaseSensitive();
    QComboBox::showEvent(event);
}

void QNAutoCompleteCombo::focusInEvent(QFocusEvent* event)
{
    MakeMatchingCaseSensitive();
    QComboBox::focusInEvent(event);
}

void QNAutoCompleteCombo::resizeEvent(QResizeEvent* event)
{
    QComboBox::resizeEvent(event);
    if (QLineEdit* edit = lineEdit()) {
        // Dropping the highlight must not move the caret, so its position is read first and put
        // back.
        const int caret = edit->cursorPosition();
        edit->deselect();
        edit->setCursorPosition(caret);
    }
}
