// The search sheet: running a search (found, nothing found, illegal entries), Enter and Esc,
// opening on the last search, and saving under a name that exists.

#include "SearchUiFixture.h"

#include "model/exceptions/QNException.h"

#include "search/QNAdvancedSearchPage.h"
#include "search/QNSavedSearchPage.h"
#include "search/QNSavedSearchesDialog.h"
#include "search/QNSearchByIdPage.h"
#include "search/QNSimpleSearchPage.h"

#include <QApplication>
#include <QDateTimeEdit>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QtTest/QTest>

#include <functional>

namespace SearchUiTest {
namespace {

// Drives the sheet as a user would: a test fills in a page, calls OnSearch or OnSave or sends a
// key, then reads what the fixture recorded in prompts and handedOver and what
// Search::GetLastSearch() holds. A call that opens a modal dialog blocks until the dialog closes,
// so its answer has to be queued beforehand.
class SearchSheet : public SearchUiFixture {
protected:
    // Answers the saved-searches dialog that the next modal run opens.
    void WhenNameAsked(std::function<void(QNSavedSearchesDialog&)> answer)
    {
        // The zero timer fires once an event loop runs, which is the loop of the modal dialog, so
        // queue the answer before the call that opens it. The lambda keeps its own copy of answer,
        // as the parameter is gone by then.
        QTimer::singleShot(0, [answer] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                if (auto* d = qobject_cast<QNSavedSearchesDialog*>(w); d && d->isVisible()) {
                    answer(*d);
                    return;
                }
            }
            ADD_FAILURE() << "no saved-searches dialog open";
        });
    }

    static void Words(QNSearchSheet& sheet, const char* words)
    {
        sheet.SimplePage()->WordsCombo()->setEditText(QString::fromUtf8(words));
    }
};

// In the catalogue "car" occurs only as the seen text of an element of picture 2, so one hand-over
// with the single id 2 is expected.
TEST_F(SearchSheet, FoundPicturesBecomeTheLastSearchAndGoToTheTray)
{
    QNSearchSheet sheet;
    sheet.show();
    ASSERT_EQ(sheet.GetActiveIndex(), QNSearchSheet::SimplePageIndex);
    Words(sheet, "car");
    sheet.OnSearch();

    EXPECT_TRUE(prompts.empty()) << (prompts.empty() ? "" : prompts[0].text);
    ASSERT_EQ(handedOver.size(), 1u);
    EXPECT_EQ(handedOver[0], (std::vector<long>{2}));
    EXPECT_EQ(sheet.result(), QDialog::Accepted);
    EXPECT_FALSE(sheet.isVisible());
    const Search last = Search::GetLastSearch();
    EXPECT_EQ(last.GetSearchType(), Search::SimpleSearch);
    // One word makes seven terms in a simple search. The count shows that the search built from
    // the page was kept, and not the empty one that SetUp left.
    EXPECT_EQ(last.GetTerms().size(), 7u);
}

// Covers the way from the two text fields to a search of type SearchById. The range is as wide as
// the catalogue, so a picture that is missing from the result is missing for its status and not
// for its number.
TEST_F(SearchSheet, IdRangeFindsInResultOrder)
{
    QNSearchSheet sheet;
    sheet.show();
    ASSERT_TRUE(sheet.SetActivePage(QNSearchSheet::ByIdPageIndex));
    sheet.ByIdPage()->FromEdit()->setText(QStringLiteral("1"));
    sheet.ByIdPage()->ToEdit()->setText(QStringLiteral("4"));
    sheet.OnSearch();
    ASSERT_EQ(handedOver.size(), 1u);
    // Picture 4 is still new and never found.
    EXPECT_EQ(handedOver[0].size(), 3u);
    EXPECT_EQ(Search::GetLastSearch().GetSearchType(), Search::SearchById);
}

// The search set beforehand is a marker. AddIdRangeTerms with 2 and -1 makes a single term with
// the value 2, and exactly that must still be the last search after "zebra" has found nothing.
TEST_F(SearchSheet, NothingFoundSaysSoAndKeepsTheLastSearch)
{
    Search previous(Search::SearchById);
    XercesSearchFile::AddIdRangeTerms(&previous, 2, -1);
    Search::SetLastSearch(previous);

    QNSearchSheet sheet;
    sheet.show();
    Words(sheet, "zebra");
    sheet.OnSearch();

    ASSERT_EQ(prompts.size(), 1u);
    EXPECT_EQ(prompts[0].text, Label("UIDialogSearchNoResults"));
    EXPECT_EQ(prompts[0].icon, QMessageBox::Information);
    EXPECT_TRUE(handedOver.empty());
    EXPECT_TRUE(sheet.isVisible());
    const Search last = Search::GetLastSearch();
    EXPECT_EQ(last.GetSearchType(), Search::SearchById);
    ASSERT_EQ(last.GetTerms().size(), 1u);
    EXPECT_EQ(last.GetTerms()[0].GetIntValue(), 2);
}

// Four refusals are expected: a search with empty words, a search and a save with the range 9 to
// 3, and a search with blank advanced rows. No name answer is queued for OnSave, so the refusal
// has to come before the name dialog.
TEST_F(SearchSheet, IllegalEntriesAreRefusedForSearchAndSave)
{
    const std::string before = SearchFileText();
    QNSearchSheet sheet;
    sheet.show();
    sheet.OnSearch(); // empty words
    ASSERT_TRUE(sheet.SetActivePage(QNSearchSheet::ByIdPageIndex));
    sheet.ByIdPage()->FromEdit()->setText(QStringLiteral("9"));
    sheet.ByIdPage()->ToEdit()->setText(QStringLiteral("3"));
    sheet.OnSearch();
    sheet.OnSave();
    ASSERT_TRUE(sheet.SetActivePage(QNSearchSheet::AdvancedPageIndex));
    sheet.OnSearch(); // two blank rows

    const std::string illegal = Label("UIDialogSearchIllegalValues");
    EXPECT_EQ(PromptTexts(), (std::vector<std::string>(4, illegal)));
    for (const Prompt& p : prompts)
        EXPECT_EQ(p.icon, QMessageBox::Critical);
    EXPECT_TRUE(handedOver.empty());
    EXPECT_TRUE(sheet.isVisible());
    // Compares the whole text of the file, so even a partial write by the refused save would show.
    EXPECT_EQ(SearchFileText(), before);
}

// The saved-search tab with no saved search chosen asks for a choice; it has no values that
// could be wrong.
TEST_F(SearchSheet, TheSavedSearchTabWithNoneChosenAsksForAChoice)
{
    QNSearchSheet sheet;
    sheet.show();
    ASSERT_TRUE(sheet.SetActivePage(QNSearchSheet::SavedPageIndex));
    sheet.OnSearch();
    sheet.OnSave();
    const std::string choose = Label("UIDialogSearchNoSavedSearchChosen");
    // Makes sure there is a real text behind the key. The comparison below uses Label on both
    // sides and would also pass if box and test both got the bare key.
    EXPECT_NE(choose, "UIDialogSearchNoSavedSearchChosen");
    EXPECT_EQ(PromptTexts(), (std::vector<std::string>(2, choose)));
    EXPECT_TRUE(handedOver.empty());
    EXPECT_TRUE(sheet.isVisible());
}

// Qt has separate key codes for Return and for Enter on the keypad, so both are tried, each from
// an entry field and not from a button.
TEST_F(SearchSheet, EnterSearchesAndEscapeClosesFromAnyControl)
{
    {
        QNSearchSheet sheet;
        sheet.show();
        Words(sheet, "zebra");
        QTest::keyClick(sheet.SimplePage()->WordsCombo()->lineEdit(), Qt::Key_Return);
        EXPECT_EQ(PromptTexts(), (std::vector<std::string>{Label("UIDialogSearchNoResults")}));
        // An editable QComboBox by default inserts the typed text as an item on Return, so a count
        // of 0 shows that the key only started the search.
        EXPECT_EQ(sheet.SimplePage()->WordsCombo()->count(), 0) << "Enter added no item";

        ASSERT_TRUE(sheet.SetActivePage(QNSearchSheet::ByIdPageIndex));
        sheet.ByIdPage()->FromEdit()->setText(QStringLiteral("3"));
        QTest::keyClick(sheet.ByIdPage()->ToEdit(), Qt::Key_Enter);
        // "zebra" handed over nothing, so this is the first list. It holds picture 3 alone, as
        // picture 4 is new.
        ASSERT_EQ(handedOver.size(), 1u);
        EXPECT_EQ(handedOver[0], (std::vector<long>{3}));
        EXPECT_EQ(sheet.result(), QDialog::Accepted);
    }
    {
        const Search last = Search::GetLastSearch();
        QNSearchSheet sheet;
        sheet.show();
        ASSERT_TRUE(sheet.SetActivePage(QNSearchSheet::AdvancedPageIndex));
        QTest::keyClick(sheet.AdvancedPage()->TermList()->CategoryCombo(0), Qt::Key_Escape);
        EXPECT_FALSE(sheet.isVisible());
        EXPECT_EQ(sheet.result(), QDialog::Rejected);
        // The one list comes from the block above, since the record runs through the whole test. A
        // second list would mean that Esc had started a search.
        EXPECT_EQ(handedOver.size(), 1u);
        EXPECT_EQ(Search::GetLastSearch().GetSearchType(), last.GetSearchType());
    }
}

// Stores one search of each kind as the last search and expects it back in the controls of its own
// page. The simple and id searches come from the file helpers, while the advanced terms are made
// by a real page, so they have the form that the page itself produces.
TEST_F(SearchSheet, EditSearchOpensThePageOfTheLastSearch)
{
    Search simple(Search::SimpleSearch);
    simple.SetMatchAll(false);
    XercesSearchFile::AddSimpleSearchWord(&simple, "red");
    XercesSearchFile::AddSimpleSearchWord(&simple, "car");
    Search byId(Search::SearchById);
    XercesSearchFile::AddIdRangeTerms(&byId, 5, 8);
    Search advanced(Search::AdvancedSearch);
    advanced.SetMatchAll(false);
    {
        QNAdvancedSearchPage page;
        page.Create();
        // The source is set on the class, not on one list, so it also serves the sheets opened in
        // the loop and is cleared after it. It must be in place before row 0 chooses the Group
        // category: index 1 is then "Work", which the reopened page has to show.
        QNSearchTermList::SetGroupSource([] { return std::vector<std::string>{"Holiday", "Work"}; });
        QNSearchTermList* list = page.TermList();
        FillRow(*list, 0, "Group", "", SearchTerm::BelongsTo);
        Choose(list->ValueCombo(0), 1);
        FillRow(*list, 1, "General", "MetadataGeneralCreationDate", SearchTerm::IsMoreThan);
        list->DatePicker(1)->setDate(QDate(2003, 4, 5));
        // The page starts with two rows, so the third term needs a new row before row 2 can be
        // filled.
        page.OnAdd();
        // The same kind of picker serves dates and times: row 1 sets and later compares only the
        // date, row 2 only the time, down to the seconds.
        FillRow(*list, 2, "General", "MetadataGeneralCreationTime", SearchTerm::IsLessThan);
        list->DatePicker(2)->setTime(QTime(18, 30, 15));
        for (const SearchTerm& t : page.BuildSearch().GetTerms())
            advanced.AddTerm(t);
        ASSERT_EQ(advanced.GetTerms().size(), 3u);
    }

    const struct {
        const Search* search;
        int page;
    } cases[] = {{&simple, QNSearchSheet::SimplePageIndex},
                 {&byId, QNSearchSheet::ByIdPageIndex},
                 {&advanced, QNSearchSheet::AdvancedPageIndex}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.page);
        Search::SetLastSearch(*c.search);
        QNSearchSheet sheet;
        sheet.SetShowCurrentSearch(true);
        sheet.show();
        EXPECT_EQ(sheet.GetActiveIndex(), c.page);
        if (c.page == QNSearchSheet::SimplePageIndex) {
            EXPECT_EQ(sheet.SimplePage()->WordsCombo()->currentText(), QStringLiteral("red car"));
        }
        if (c.page == QNSearchSheet::ByIdPageIndex) {
            EXPECT_EQ(sheet.ByIdPage()->FromEdit()->text(), QStringLiteral("5"));
            EXPECT_EQ(sheet.ByIdPage()->ToEdit()->text(), QStringLiteral("8"));
        }
        if (c.page == QNSearchSheet::AdvancedPageIndex) {
            QNSearchTermList* list = sheet.AdvancedPage()->TermList();
            // Three terms come back as four rows, one more than the terms. Rows 0 to 2 hold the
            // terms in the order in which they were added.
            EXPECT_EQ(list->RowCount(), 4);
            EXPECT_EQ(list->ValueCombo(0)->currentText(), QStringLiteral("Work"));
            ASSERT_NE(list->DatePicker(1), nullptr);
            EXPECT_EQ(list->DatePicker(1)->date(), QDate(2003, 4, 5));
            ASSERT_NE(list->DatePicker(2), nullptr);
            EXPECT_EQ(list->DatePicker(2)->time(), QTime(18, 30, 15));
            // Follows from SetMatchAll(false) on the advanced search, so the match mode has to
            // survive along with the terms.
            EXPECT_TRUE(sheet.AdvancedPage()->MatchAnyButton()->isChecked());
        }
    }
    QNSearchTermList::SetGroupSource({});

    // Without the flag the sheet opens on the simple page, empty.
    QNSearchSheet sheet;
    sheet.show();
    // The last case left the advanced search as the last search. The empty simple page therefore
    // shows that the flag decides, and not that there was nothing to show.
    EXPECT_EQ(sheet.GetActiveIndex(), QNSearchSheet::SimplePageIndex);
    EXPECT_TRUE(sheet.SimplePage()->WordsCombo()->currentText().isEmpty());
}

TEST_F(SearchSheet, SaveStoresTheSearchWithoutRunningIt)
{
    QNSearchSheet sheet;
    sheet.show();
    Words(sheet, "car");
    WhenNameAsked([](QNSavedSearchesDialog& d) {
        d.NameEdit()->setText(QStringLiteral("Cars"));
        d.accept();
    });
    sheet.OnSave();
    EXPECT_TRUE(prompts.empty());
    EXPECT_TRUE(handedOver.empty());
    EXPECT_TRUE(sheet.isVisible());
    // SetUp put an empty search in place as the last one. Zero terms here, against seven in the
    // stored search, show that saving leaves the last search alone.
    EXPECT_EQ(Search::GetLastSearch().GetTerms().size(), 0u);
    Search stored;
    ASSERT_TRUE(XercesSearchFile::Instance().GetSearch(&stored, "Cars"));
    EXPECT_EQ(stored.GetTerms().size(), 7u);

    // Cancel in the dialog stores nothing.
    const std::string before = SearchFileText();
    // A name is typed before the reject, so the unchanged file is due to the reject and not to an
    // empty name.
    WhenNameAsked([](QNSavedSearchesDialog& d) {
        d.NameEdit()->setText(QStringLiteral("Other"));
        d.reject();
    });
    sheet.OnSave();
    EXPECT_EQ(SearchFileText(), before);
}

TEST_F(SearchSheet, SaveUnderAnExistingNameAsksAndNoChangesNothing)
{
    Search old(Search::SearchById);
    XercesSearchFile::AddIdRangeTerms(&old, 1, 2);
    XercesSearchFile::Instance().AddSearch(&old, "Mine");
    const std::string before = SearchFileText();

    QNSearchSheet sheet;
    sheet.show();
    Words(sheet, "car");
    // The box offers Yes and No but no Ok, so the fixture would answer No to an empty queue as
    // well. The queued answer states the choice openly.
    answers = {QMessageBox::No};
    WhenNameAsked([](QNSavedSearchesDialog& d) {
        d.NameEdit()->setText(QStringLiteral("Mine"));
        d.accept();
    });
    sheet.OnSave();

    ASSERT_EQ(prompts.size(), 1u);
    EXPECT_EQ(prompts[0].text, Label("UIDialogSearchConfirmOverwrite"));
    EXPECT_EQ(prompts[0].caption, Label("UIDialogCaptionConfirmation"));
    EXPECT_EQ(prompts[0].icon, QMessageBox::NoIcon);
    EXPECT_EQ(prompts[0].buttons, QMessageBox::Yes | QMessageBox::No);
    EXPECT_EQ(SearchFileText(), before);
    EXPECT_TRUE(sheet.isVisible());
}

// Calls StoreSearch directly with a name, so no name dialog has to be answered and only the
// confirmation takes the Yes from the queue. "First" is stored as well, to show that an overwrite
// neither drops nor reorders the other searches.
TEST_F(SearchSheet, OverwriteReplacesTheStoredSearch)
{
    XercesSearchFile& file = XercesSearchFile::Instance();
    Search first(Search::SimpleSearch);
    XercesSearchFile::AddSimpleSearchWord(&first, "a");
    file.AddSearch(&first, "First");
    Search old(Search::SearchById);
    XercesSearchFile::AddIdRangeTerms(&old, 1, 2);
    file.AddSearch(&old, "Mine");

    Search replacement(Search::SearchById);
    XercesSearchFile::AddIdRangeTerms(&replacement, 5, -1);
    answers = {QMessageBox::Yes};
    EXPECT_TRUE(QNSearchSheet::StoreSearch(nullptr, replacement, "Mine"));
    EXPECT_EQ(file.GetSearchNames(), (std::vector<std::string>{"First", "Mine"}));
    Search stored;
    ASSERT_TRUE(file.GetSearch(&stored, "Mine"));
    ASSERT_EQ(stored.GetTerms().size(), 1u);
    // The old range began at 1 and the new one begins at 5, so this value tells which of the two
    // is stored.
    EXPECT_EQ(stored.GetTerms()[0].GetIntValue(), 5);

    // What the file holds after a fresh load.
    XercesSearchFile::ResetInstance();
    // Goes through Instance() again and not through file, which refers to the instance from before
    // the reset.
    EXPECT_EQ(XercesSearchFile::Instance().GetSearchNames(), (std::vector<std::string>{"First", "Mine"}));
}

TEST_F(SearchSheet, OverwriteThatCannotStoreKeepsTheOldSearch)
{
    XercesSearchFile& file = XercesSearchFile::Instance();
    Search old(Search::SearchById);
    XercesSearchFile::AddIdRangeTerms(&old, 1, 2);
    file.AddSearch(&old, "Mine");
    const std::string before = SearchFileText();

    // A condition the file refuses (code 81): the new search is never stored, so the old one
    // must stay.
    Search broken(Search::AdvancedSearch);
    // Category and field are looked up in the definitions, so the condition 99 is what gets the
    // term refused.
    SearchTerm term;
    XercesDataElementManager& d = XercesDataElementManager::Instance();
    term.SetCategory(d.CategoryByName("Technical"));
    term.SetField(d.FieldByKey("Technical", "MetadataTechnicalCamera"));
    term.SetValueType("String");
    term.SetCondition(99);
    broken.AddTerm(term);
    // The overwrite is confirmed, so the failure comes after the user has agreed, when the old
    // search is already due to be replaced.
    answers = {QMessageBox::Yes};
    // Stays -1 when nothing is thrown, so the test also fails if StoreSearch returns normally.
    int code = -1;
    try {
        QNSearchSheet::StoreSearch(nullptr, broken, "Mine");
    } catch (const QN::QNException& e) {
        code = e.GetCode();
    }
    EXPECT_EQ(code, 81);
    EXPECT_EQ(SearchFileText(), before);
    EXPECT_EQ(file.GetSearchNames(), (std::vector<std::string>{"Mine"}));
}

// In Qt a child widget counts as visible only while its window is shown. Without show() the checks
// that the standard buttons are hidden would pass whatever the sheet did.
TEST_F(SearchSheet, OwnButtonsReplaceTheStandardOnes)
{
    QNSearchSheet sheet;
    sheet.show();
    EXPECT_EQ(sheet.windowTitle().toStdString(), Label("UIDialogSearchCaption"));
    EXPECT_FALSE(sheet.Button(QNPropertySheet::Ok)->isVisible());
    EXPECT_FALSE(sheet.Button(QNPropertySheet::Cancel)->isVisible());
    EXPECT_FALSE(sheet.Button(QNPropertySheet::Apply)->isVisible());
    const std::pair<int, const char*> own[] = {{50000, "UIDialogSearchCaption"},
                                               {50001, "UIDialogSave"},
                                               {50002, "UIDialogClear"},
                                               {50003, "UIDialogCancel"}};
    for (const auto& [id, label] : own) {
        // The buttons are found by object name, "id" followed by the number, such as "id50000".
        // The clicks on Clear (50002) and Cancel (50003) further down rely on the same names.
        auto* b = sheet.findChild<QPushButton*>(QStringLiteral("id%1").arg(id));
        ASSERT_NE(b, nullptr) << id;
        EXPECT_TRUE(b->isVisible()) << id;
        EXPECT_EQ(b->text().toStdString(), Label(label)) << id;
    }
    ASSERT_EQ(sheet.PageCount(), 4);
    EXPECT_EQ(sheet.GetPage(3)->Title().toStdString(), Label("UIDialogAdvancedSearchCaption"));

    Words(sheet, "car");
    sheet.findChild<QPushButton*>(QStringLiteral("id50002"))->click();
    EXPECT_TRUE(sheet.SimplePage()->WordsCombo()->currentText().isEmpty());
    sheet.findChild<QPushButton*>(QStringLiteral("id50003"))->click();
    EXPECT_EQ(sheet.result(), QDialog::Rejected);
    EXPECT_TRUE(handedOver.empty());
}

TEST_F(SearchSheet, EntryPointTellsWhetherPicturesWereFound)
{
    // Answers the sheet that the next modal run opens.
    auto whenSheetOpen = [](std::function<void(QNSearchSheet&)> act) {
        // RunSearchSheet makes its own sheet and returns only when that is closed, so the test has
        // no pointer to it and must look for it among the top-level windows from inside the modal
        // loop.
        QTimer::singleShot(0, [act] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                if (auto* s = qobject_cast<QNSearchSheet*>(w); s && s->isVisible()) {
                    act(*s);
                    return;
                }
            }
            ADD_FAILURE() << "no search sheet open";
        });
    };
    whenSheetOpen([](QNSearchSheet& s) {
        Words(s, "car");
        QTest::keyClick(s.SimplePage()->WordsCombo()->lineEdit(), Qt::Key_Return);
    });
    EXPECT_TRUE(QNSearchSheet::RunSearchSheet(nullptr, false));
    ASSERT_EQ(handedOver.size(), 1u);

    // Edit search opens on the words just searched; Cancel finds nothing.
    QString shown;
    // Capturing shown by reference works because the call below does not return before the sheet
    // has closed, and the timer runs within that time.
    whenSheetOpen([&shown](QNSearchSheet& s) {
        shown = s.SimplePage()->WordsCombo()->currentText();
        s.OnCancel();
    });
    EXPECT_FALSE(QNSearchSheet::RunSearchSheet(nullptr, true));
    EXPECT_EQ(shown, QStringLiteral("car"));
    // Still the list from the first run, so the cancelled sheet handed over nothing.
    EXPECT_EQ(handedOver.size(), 1u);
}

} // namespace
} // namespace SearchUiTest
