#include "controls/QNAutoCompleteList.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QItemSelectionModel>

QNAutoCompleteList::QNAutoCompleteList(QWidget* parent) : QListView(parent) {}

QNAutoCompleteList::~QNAutoCompleteList() = default;

int QNAutoCompleteList::FindItem(const QAbstractItemModel* model, int column, int start,
                                 const QString& text, bool exact)
{
    if (!model || text.isEmpty())
        return -1;
    const int count = model->rowCount();
    if (count <= 0)
        return -1;
    if (start < -1 || start >= count)
        start = count - 1;
    // After start to the last row, then from the first row up to and including start.
    for (int step = 1; step <= count; ++step) {
        const int row = (start + step) % count;
        const QString item = model->index(row, column).data(Qt::DisplayRole).toString();
        if (exact ? item == text : item.startsWith(text, Qt::CaseSensitive))
            return row;
    }
    return -1;
}

int QNAutoCompleteList::FindItem(int start, const QString& text, bool exact) const
{
    return FindItem(model(), modelColumn(), start, text, exact);
}

void QNAutoCompleteList::keyboardSearch(const QString& search)
{
    if (!model() || model()->rowCount() == 0 || search.isEmpty())
        return;
    const bool continues =
        m_lastKey.isValid() && m_lastKey.elapsed() < QApplication::keyboardInputInterval();
    m_lastKey.start();
    int start = currentIndex().isValid() ? currentIndex().row() : -1;
    if (continues) {
        m_search += search;
        // A growing search text may still match the current item.
        if (start >= 0)
            --start;
    } else {
        m_search = search;
    }
    int row = FindItem(start, m_search, false);
    if (row < 0 && continues) {
        // One character typed again steps through the items that begin with it.
        m_search = search;
        row = FindItem(start + 1, m_search, false);
    }
    if (row < 0)
        return;
    const QModelIndex index = model()->index(row, modelColumn());
    setCurrentIndex(index);
    scrollTo(index);
}
