#ifndef QN_UI_QNSEARCHSHEET_H
#define QN_UI_QNSEARCHSHEET_H

#include "model/search/Search.h"

#include "controls/QNPropertySheet.h"

#include <functional>
#include <string>
#include <vector>

class QNAdvancedSearchPage;
class QNSavedSearchPage;
class QNSearchByIdPage;
class QNSearchPage;
class QNSimpleSearchPage;
class QPushButton;

// The search dialog of Search mode: four pages (words, id range, saved search, conditions)
// and the buttons Search, Save, Clear and Cancel in place of the standard ones.
//
// Search runs the current page's search through the process-wide result list, off the window
// thread (QNSearchRunner): a slow search shows a progress window whose Cancel leaves the sheet
// open and everything as it was. When it finds
// pictures the search becomes the last search, the found ids go to the found-images handler
// (the image tray) and the sheet closes with Accepted; when it finds nothing the sheet says so
// and stays, and the last search is kept. Save stores the current page's search under a name
// (QNSavedSearchesDialog) without running it. Enter runs the search and Esc closes the sheet,
// whichever control has the focus.
//
// Use (the search view's commands):
//     QNSearchSheet::RunSearchSheet(this, false);   // new search
//     QNSearchSheet::RunSearchSheet(this, true);    // edit search: opens on the last search
//
// Control ids (ControlId): Search 50000, Save 50001, Clear 50002, Cancel 50003.
class QNSearchSheet : public QNPropertySheet {
    Q_OBJECT

public:
    static constexpr int SearchButtonId = 50000;
    static constexpr int SaveButtonId = 50001;
    static constexpr int ClearButtonId = 50002;
    static constexpr int CancelButtonId = 50003;
    enum PageIndex { SimplePageIndex = 0, ByIdPageIndex = 1, SavedPageIndex = 2, AdvancedPageIndex = 3 };

    explicit QNSearchSheet(QWidget* parent = nullptr);
    ~QNSearchSheet() override;

    // Runs a sheet modally; with showCurrentSearch it opens on the page of the last search and
    // shows it there. True when a search found pictures (they went to the found-images
    // handler). Failures are reported in a box; nothing escapes.
    static bool RunSearchSheet(QWidget* parent, bool showCurrentSearch);

    // Stores the search under the name in the saved-search file. For a name that exists it
    // asks "UIDialogSearchConfirmOverwrite" (Yes, No): on Yes the new search replaces the old
    // one, which is removed only once the new one is stored. False when the user said No.
    // Other failures of the file pass on (QNException family).
    static bool StoreSearch(QWidget* parent, const Search& search, const std::string& name);

    // Receives the ids of the pictures a search found, in the result list's order. The image
    // tray installs one; none by default. Returns the previous handler.
    using FoundImagesHandler = std::function<void(const std::vector<long>& imageIds)>;
    static FoundImagesHandler SetFoundImagesHandler(FoundImagesHandler handler);

    // With true, the sheet shows the last search when it opens.
    void SetShowCurrentSearch(bool show) { m_showCurrentSearch = show; }
    // Activates the page of the search's type (simple, by id, advanced) and fills it.
    void ShowSearchInPage(Search search);

    void OnSearch();
    void OnSave();
    void OnClear();
    void OnCancel();

    QNSearchPage* ActiveSearchPage() const;
    QNSimpleSearchPage* SimplePage() const { return m_simplePage; }
    QNSearchByIdPage* ByIdPage() const { return m_byIdPage; }
    QNSavedSearchPage* SavedPage() const { return m_savedPage; }
    QNAdvancedSearchPage* AdvancedPage() const { return m_advancedPage; }

protected:
    void OnInitDialog() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    template <class F>
    void Guarded(F&& f);

    bool m_showCurrentSearch = false;
    QPushButton* m_searchButton;
    QPushButton* m_saveButton;
    QPushButton* m_clearButton;
    QPushButton* m_cancelButton;
    QNSimpleSearchPage* m_simplePage;
    QNSearchByIdPage* m_byIdPage;
    QNSavedSearchPage* m_savedPage;

    // The label key of the box for a page that cannot make a search.
    const char* InvalidPageMessage(const QNSearchPage* page) const;
    QNAdvancedSearchPage* m_advancedPage;
};

#endif
