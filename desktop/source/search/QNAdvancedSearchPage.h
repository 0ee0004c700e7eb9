#ifndef QN_UI_QNADVANCEDSEARCHPAGE_H
#define QN_UI_QNADVANCEDSEARCHPAGE_H

#include "search/QNSearchPage.h"

class QNSearchTermList;
class QPushButton;
class QRadioButton;

// Searches by a list of conditions, all of which or any of which must hold. Control ids:
// match any 10304, match all 10305, Add 10306, Remove 10307, label 20350, term list 50000.
class QNAdvancedSearchPage : public QNSearchPage {
    Q_OBJECT

public:
    explicit QNAdvancedSearchPage(QWidget* parent = nullptr);

    Search BuildSearch() override;
    bool IsValid() override;
    // Two empty rows again (Remove keeps its state).
    void Clear() override;
    // One row per term and, after two or more, an empty row for a new condition.
    void ShowSearch(Search search) override;

    void OnAdd();
    void OnRemove();

    QNSearchTermList* TermList() const { return m_terms; }
    QRadioButton* MatchAnyButton() const { return m_matchAny; }
    QRadioButton* MatchAllButton() const { return m_matchAll; }
    QPushButton* AddButton() const { return m_add; }
    QPushButton* RemoveButton() const { return m_remove; }

protected:
    void OnInitDialog() override;
    // The first row's category: a search starts there.
    QWidget* InitialFocus() override;
    // Tab goes from the radios through the rows, column by column, to Add and Remove.
    void OrderTabs();

private:
    QNSearchTermList* m_terms = nullptr;
    QRadioButton* m_matchAny = nullptr;
    QRadioButton* m_matchAll = nullptr;
    QPushButton* m_add = nullptr;
    QPushButton* m_remove = nullptr;
};

#endif
