#ifndef QN_UI_QNAUTOCOMPLETELIST_H
#define QN_UI_QNAUTOCOMPLETELIST_H

#include <QElapsedTimer>
#include <QListView>
#include <QString>

class QAbstractItemModel;

// The drop-down list of a QNAutoCompleteCombo: its searches count case, so that entries that
// differ only in case stay apart when the user types into the list or the closed combo.
class QNAutoCompleteList : public QListView {
    Q_OBJECT

public:
    explicit QNAutoCompleteList(QWidget* parent = nullptr);
    ~QNAutoCompleteList() override;

    // The row of the first item after start (wrapping round to 0 and up to start itself) whose
    // text equals text (exact) or begins with it; -1 for none and for an empty text. Case
    // counts. start -1 searches from the first row.
    static int FindItem(const QAbstractItemModel* model, int column, int start, const QString& text,
                        bool exact);
    int FindItem(int start, const QString& text, bool exact) const;

    // Typed characters gather into one search text while they follow each other quickly; the
    // next item that begins with it becomes current.
    void keyboardSearch(const QString& search) override;

private:
    QString m_search;
    QElapsedTimer m_lastKey;
};

#endif
