#ifndef QN_UI_QNSEARCHPAGE_H
#define QN_UI_QNSEARCHPAGE_H

#include "model/search/Search.h"

#include "controls/QNPropertyPage.h"

// A page of the search sheet: it turns its own entries into a Search. The controls exist once
// the page was created (QNPropertyPage::Create, on first showing).
class QNSearchPage : public QNPropertyPage {
    Q_OBJECT

public:
    explicit QNSearchPage(const QString& title, QWidget* parent = nullptr)
        : QNPropertyPage(title, parent)
    {
    }

    // The search the entries describe.
    virtual Search BuildSearch() = 0;
    // True when the entries can be turned into a search.
    virtual bool IsValid() = 0;
    // Empties the entries.
    virtual void Clear() = 0;
    // Fills the entries from a search of the page's own type. Default: nothing (the saved
    // search page shows a saved search on the page of its type).
    virtual void ShowSearch(Search search);
};

#endif
