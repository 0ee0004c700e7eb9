/*
 * Runs the search dialog: four pages each describe a search, and the sheet runs, saves or clears
 * the active one. OnSearch checks the page, builds its Search, runs it through QNSearchRunner and,
 * when pictures are found, remembers the search, hands the ids to the process-wide handler and
 * closes. OnSave takes the same first steps but asks for a name and writes to the saved-search
 * file. Page controls may not exist yet, so each use of a page first checks or forces their
 * creation. Enter and Esc are caught by an application-wide event filter.
 */
#include "search/QNSearchSheet.h"

#include "model/exceptions/QNException.h"
#include "core/SearchResultList.h"
#include "xml/XercesLabelFile.h"
#include "xml/XercesSearchFile.h"

#include "controls/ControlId.h"
#include "text/LabelFormatter.h"
#include "search/QNAdvancedSearchPage.h"
#include "controls/QNAppFonts.h"
#include "system/QNPrompt.h"
#include "search/QNSearchRunner.h"
#include "search/QNSavedSearchPage.h"
#include "search/QNSavedSearchesDialog.h"
#include "search/QNSearchByIdPage.h"
#include "search/QNSimpleSearchPage.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QTabWidget>

#include <exception>

namespace {

// One slot for all sheets, created on first use, so a handler can be set before any sheet exists.
QNSearchSheet::FoundImagesHandler& HandlerSlot()
{
    static QNSearchSheet::FoundImagesHandler handler;
    return handler;
}

QString Label(const char* key)
{
    return LabelText(XercesLabelFile::Instance().GetLabel(key));
}

} // namespace

// The search, save and clear slots run their bodies through here, because an exception must not
// leave a slot and pass through Qt's event loop.
template <class F>
void QNSearchSheet::Guarded(F&& f)
{
    try {
        f();
    } catch (const QN::QNException& e) {
        QNPrompt::ReportException(this, e);
    } catch (const std::exception& e) {
        QNPrompt::ReportUnexpected(this, e.what());
    } catch (...) {
        QNPrompt::ReportUnexpected(this);
    }
}

QNSearchSheet::QNSearchSheet(QWidget* parent)
    : QNPropertySheet(LabelText(XercesLabelFile::Instance().GetLabel("UIDialogSearchCaption")),
                      parent),
      m_searchButton(new QPushButton(Label("UIDialogSearchCaption"))),
      m_saveButton(new QPushButton(Label("UIDialogSave"))),
      m_clearButton(new QPushButton(Label("UIDialogClear"))),
      m_cancelButton(new QPushButton(Label("UIDialogCancel"))),
      m_simplePage(AddMeasuredPage<QNSimpleSearchPage>()),
      m_byIdPage(AddMeasuredPage<QNSearchByIdPage>()),
      m_savedPage(AddMeasuredPage<QNSavedSearchPage>()),
      m_advancedPage(AddMeasuredPage<QNAdvancedSearchPage>())
{
    // The sheet's own buttons replace the standard ones. Ok and Cancel are disabled as well as
    // hidden, so that even a click made by code does nothing.
    SetButtonVisible(Ok, false);
    SetButtonVisible(Cancel, false);
    SetButtonVisible(Apply, false);
    Button(Ok)->setEnabled(false);
    Button(Cancel)->setEnabled(false);

    const QFont font = QNAppFonts::AppDefaultFont();
    const std::pair<QPushButton*, int> buttons[] = {{m_searchButton, SearchButtonId},
                                                    {m_saveButton, SaveButtonId},
                                                    {m_clearButton, ClearButtonId},
                                                    {m_cancelButton, CancelButtonId}};
    for (const auto& [button, id] : buttons) {
        ControlId::Set(button, id);
        button->setFont(font);
        AddButton(button);
    }
    TabControl()->setFont(font);
    resize(620, 300);

    connect(m_searchButton, &QPushButton::clicked, this, &QNSearchSheet::OnSearch);
    connect(m_saveButton, &QPushButton::clicked, this, &QNSearchSheet::OnSave);
    connect(m_clearButton, &QPushButton::clicked, this, &QNSearchSheet::OnClear);
    connect(m_cancelButton, &QPushButton::clicked, this, &QNSearchSheet::OnCancel);

    // Enter and Esc belong to the sheet whichever of its controls has the focus.
    qApp->installEventFilter(this);
}

QNSearchSheet::~QNSearchSheet()
{
    qApp->removeEventFilter(this);
}

bool QNSearchSheet::RunSearchSheet(QWidget* parent, bool showCurrentSearch)
{
    try {
        // Construction is inside the try too; a failure there is reported over parent, since no
        // sheet is left to carry the prompt. Cancel and failure both answer false.
        QNSearchSheet sheet(parent);
        sheet.SetShowCurrentSearch(showCurrentSearch);
        return sheet.exec() == QDialog::Accepted;
    } catch (const QN::QNException& e) {
        QNPrompt::ReportException(parent, e);
    } catch (const std::exception& e) {
        QNPrompt::ReportUnexpected(parent, e.what());
    } catch (...) {
        QNPrompt::ReportUnexpected(parent);
    }
    return false;
}

QNSearchSheet::FoundImagesHandler QNSearchSheet::SetFoundImagesHandler(FoundImagesHandler handler)
{
    FoundImagesHandler previous = std::move(HandlerSlot());
    // Assigned straight after the move, because a moved-from std::function has no specified
    // content.
    HandlerSlot() = std::move(handler);
    return previous;
}

void QNSearchSheet::OnInitDialog()
{
    TabControl()->setFont(QNAppFonts::AppDefaultFont());
    setWindowTitle(Label("UIDialogSearchCaption"));
    if (m_showCurrentSearch)
        ShowSearchInPage(Search::GetLastSearch());
}

QNSearchPage* QNSearchSheet::ActiveSearchPage() const
{
    // Gives null when no page is active or the active one is not a search page, so callers test
    // the result.
    return qobject_cast<QNSearchPage*>(GetActivePage());
}

void QNSearchSheet::ShowSearchInPage(Search search)
{
    QNSearchPage* page = nullptr;
    switch (search.GetSearchType()) {
    case Search::SimpleSearch:
        page = m_simplePage;
        break;
    case Search::SearchById:
        page = m_byIdPage;
        break;
    case Search::AdvancedSearch:
        page = m_advancedPage;
        break;
    default:
        // A search of another type leaves the sheet on the page it has.
        return;
    }
    // The page's controls must exist before they are filled.
    SetActivePage(page);
    page->Create();
    page->ShowSearch(search);
}

const char* QNSearchSheet::InvalidPageMessage(const QNSearchPage* page) const
{
    // The saved-search page holds no values of its own: it lacks only a choice.
    return page && page == m_savedPage ? "UIDialogSearchNoSavedSearchChosen" : "UIDialogSearchIllegalValues";
}

void QNSearchSheet::OnSearch()
{
    Guarded([this] {
        QNSearchPage* page = ActiveSearchPage();
        // The order of the tests matters: IsValid is asked only of a page whose controls exist.
        if (!page || !page->IsCreated() || !page->IsValid()) {
            QNPrompt::Error(this, Label(InvalidPageMessage(page)));
            return;
        }
        const Search search = page->BuildSearch();
        // Off the window thread, with a progress window whose Cancel leaves the sheet open
        // and everything as it was.
        const int found = QNSearchRunner::Run(this, search);
        // Cancelled is -1, so it has to be told apart from a search that ended with 0 pictures and
        // gets a message.
        if (found == QNSearchRunner::Cancelled)
            return;
        SearchResultList& results = SearchResultList::Instance();
        if (found == 0) {
            QNPrompt::Information(this, Label("UIDialogSearchNoResults"));
            // The sheet stays open for a changed search, and the last search is not replaced.
            return;
        }
        // Set before the handler runs, so that a handler reading the last search gets the one its
        // ids belong to. If the handler throws, accept is not reached and the sheet stays open.
        Search::SetLastSearch(search);
        if (const FoundImagesHandler& handler = HandlerSlot())
            handler(results.GetImageIds());
        accept();
    });
}

void QNSearchSheet::OnSave()
{
    Guarded([this] {
        QNSearchPage* page = ActiveSearchPage();
        if (!page || !page->IsCreated() || !page->IsValid()) {
            QNPrompt::Error(this, Label(InvalidPageMessage(page)));
            return;
        }
        // Built before the dialog opens: on the saved-search page it is read from the file, and
        // the Delete key in the dialog could remove that very name.
        const Search search = page->BuildSearch();
        QNSavedSearchesDialog dialog;
        if (dialog.exec() != QDialog::Accepted)
            return;
        StoreSearch(this, search, dialog.GetName());
    });
}

// True when the search was stored, false when the user declined to overwrite; other failures are
// thrown to the caller.
bool QNSearchSheet::StoreSearch(QWidget* parent, const Search& search, const std::string& name)
{
    XercesSearchFile& file = XercesSearchFile::Instance();
    try {
        file.AddSearch(&search, name);
        return true;
    } catch (const QN::QNCoreException& e) {
        // Only code 130 leads on to the overwrite question.
        if (e.GetCode() != 130)
            throw;
    }
    QNPrompt::Request question;
    question.parent = parent;
    question.icon = QMessageBox::NoIcon;
    question.caption = Label("UIDialogCaptionConfirmation");
    question.text = Label("UIDialogSearchConfirmOverwrite");
    question.buttons = QMessageBox::Yes | QMessageBox::No;
    if (QNPrompt::Show(question) != QMessageBox::Yes)
        return false;

    // The new search goes into the file under a free name first; only then is the old one
    // removed and the new one given its name. A failure on the way never loses both.
    std::string spare;
    // For "Cats" this tries "Cats ~1", then "Cats ~2" and so on, so a spare copy left by an
    // earlier failure is not touched.
    for (int n = 1;; ++n) {
        spare = name + " ~" + std::to_string(n);
        if (!file.SearchExists(spare))
            break;
    }
    file.AddSearch(&search, spare);
    try {
        file.RemoveSearch(name);
    } catch (...) {
        try {
            file.RemoveSearch(spare);
        } catch (...) {
            // The spare copy stays in the file; the failure below is the one reported.
        }
        // The inner handler has ended by now, so this passes on the failure to remove the old
        // search.
        throw;
    }
    // Should this fail, the new search is kept under the spare name.
    file.AddSearch(&search, name);
    // The search already has its proper name here; a failure would leave a second copy under the
    // spare one.
    file.RemoveSearch(spare);
    return true;
}

void QNSearchSheet::OnClear()
{
    Guarded([this] {
        if (QNSearchPage* page = ActiveSearchPage(); page && page->IsCreated())
            page->Clear();
    });
}

void QNSearchSheet::OnCancel()
{
    reject();
}

bool QNSearchSheet::eventFilter(QObject* watched, QEvent* event)
{
    // The filter sits on the application and sees the events of all its objects; the widget test
    // makes the cast below valid.
    if (event->type() == QEvent::KeyPress && watched->isWidgetType() && isVisible()) {
        auto* widget = static_cast<QWidget*>(watched);
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Comparing windows leaves out the save dialog and the prompts, where Enter and Esc keep
        // their usual meaning.
        if (widget->window() == this &&
            (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape)) {
            if (key == Qt::Key_Escape)
                OnCancel();
            else
                OnSearch();
            // The focused control does not get the key: Enter with the focus on the Clear button
            // starts a search and clears nothing.
            return true;
        }
    }
    return QNPropertySheet::eventFilter(watched, event);
}
