#ifndef QN_UI_QNAUTOCOMPLETECOMBO_H
#define QN_UI_QNAUTOCOMPLETECOMBO_H

#include <QComboBox>
#include <QString>

class QNAutoCompleteList;

// A combo box whose matching counts case: typing, completing, dropping the list down and
// selecting by text never take "NIKON" for "Nikon". Entries typed into an editable combo are
// not added to the list (the caller decides what the list holds).
class QNAutoCompleteCombo : public QComboBox {
    Q_OBJECT

public:
    explicit QNAutoCompleteCombo(QWidget* parent = nullptr);
    ~QNAutoCompleteCombo() override;

    // The searches of a combo box, with start -1 for the whole list: the first item after
    // start (wrapping round) that begins with text, or equals it; -1 for none or an empty text.
    int FindString(int start, const QString& text) const;
    int FindStringExact(int start, const QString& text) const;
    // Selects the item FindString finds; returns its index or -1 (the selection stays).
    int SelectString(int start, const QString& text);

    // Appends the text, or inserts it in its sorted place (case ignored) when the combo is
    // sorted; returns its index. The selection and the edit text stay as they were.
    int AddString(const QString& text);
    void SetSorted(bool sorted) { m_sorted = sorted; }
    bool IsSorted() const { return m_sorted; }

    // Shows a stored value in an editable combo without it counting as a choice: the item that
    // equals it (case counts) becomes the selection, or none, quietly, and the edit shows the
    // text. Qt selects the matching item when editing ends and reports it as activated when it
    // was not the selection already, which a block would take for an edit of the user's.
    void ShowText(const QString& text);

    // Makes or drops the edit field; the completer of a new field counts case too.
    void setEditable(bool editable);

    QNAutoCompleteList* List() const { return m_list; }

    // Before the list opens, the item that equals the edit text (case counts) becomes the
    // selection, or none; the edit keeps its text with the caret at its end.
    void showPopup() override;

protected:
    void showEvent(QShowEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void MakeMatchingCaseSensitive();

    QNAutoCompleteList* m_list = nullptr;
    bool m_busy = false;
    bool m_sorted = false;
};

#endif
