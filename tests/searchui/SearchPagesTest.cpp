// The search each page builds from its entries, and searches shown on their pages again.

#include "SearchUiFixture.h"

#include "search/QNAdvancedSearchPage.h"
#include "search/QNSavedSearchPage.h"
#include "search/QNSearchByIdPage.h"
#include "search/QNSimpleSearchPage.h"

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>

namespace SearchUiTest {
namespace {

using SearchPages = SearchUiFixture;

// Each word gives one "contains" term per searched field, so two words over seven fields make 14
// terms, and a match on one of them is enough.
TEST_F(SearchPages, SimpleSearchGivesSevenContainsTermsPerWord)
{
    QNSimpleSearchPage page;
    page.Create();
    // The double blank must not produce an empty word, which would add seven more terms.
    page.WordsCombo()->setEditText(QStringLiteral("red  car"));
    ASSERT_TRUE(page.IsValid());
    const Search search = page.BuildSearch();
    EXPECT_EQ(search.GetSearchType(), Search::SimpleSearch);
    EXPECT_FALSE(search.GetMatchAll());
    const std::vector<SearchTerm> terms = search.GetTerms();
    ASSERT_EQ(terms.size(), 14u);
    // Category and field key in the order the terms are built for each word; the loop below relies
    // on that order.
    const char* const fields[7][2] = {
        {"Person", "MetadataPersonTitle"}, {"Person", "MetadataPersonName"},
        {"Person", "MetadataPersonSeen"},  {"Event", "MetadataEventSeen"},
        {"Other", "MetadataOtherSeen"},    {"Location", "MetadataLocationSeen"},
        {"Comment", "MetadataCommentCommentText"}};
    XercesDataElementManager& d = XercesDataElementManager::Instance();
    for (std::size_t i = 0; i < terms.size(); ++i) {
        // Terms are grouped by word, then by field: term 9 is fields[2] (9 % 7) and, being past
        // the first seven, looks for "car".
        const auto& f = fields[i % 7];
        EXPECT_EQ(terms[i].GetCategory(), d.CategoryByName(f[0])) << i;
        EXPECT_EQ(terms[i].GetField(), d.FieldByKey(f[0], f[1])) << i;
        EXPECT_EQ(terms[i].GetCondition(), SearchTerm::Contains) << i;
        EXPECT_EQ(terms[i].GetValueType(), "String") << i;
        EXPECT_EQ(terms[i].GetStringValue(), i < 7 ? "red" : "car") << i;
    }

    page.Clear();
    EXPECT_FALSE(page.IsValid());
    // The words are recovered from the 14 terms, each once and joined by a single blank, so the
    // double blank typed above does not come back.
    page.ShowSearch(search);
    EXPECT_EQ(page.WordsCombo()->currentText(), QStringLiteral("red car"));
}

// Validity depends on whether there is any text, not on whether it holds a word: an empty edit is
// refused, while three blanks are accepted and give a search without terms.
TEST_F(SearchPages, SimpleSearchOfBlanksIsValidAndHasNoTerms)
{
    QNSimpleSearchPage page;
    page.Create();
    EXPECT_FALSE(page.IsValid());
    page.WordsCombo()->setEditText(QStringLiteral("   "));
    EXPECT_TRUE(page.IsValid());
    EXPECT_TRUE(page.BuildSearch().GetTerms().empty());
    // Only the blank separates words; a tab stays inside the word.
    page.WordsCombo()->setEditText(QStringLiteral(" a\tb "));
    const std::vector<SearchTerm> terms = page.BuildSearch().GetTerms();
    // One word, so seven terms: the blanks at both ends are dropped and the tab does not split it.
    ASSERT_EQ(terms.size(), 7u);
    EXPECT_EQ(terms[0].GetStringValue(), "a\tb");
}

// A bound is taken only as plain digits without a leading zero, blank or sign, from 1 to
// 2147483647. At least one bound is needed, and the lower may equal but not exceed the upper.
TEST_F(SearchPages, IdRangesRefusedAndAccepted)
{
    const struct {
        const char* from;
        const char* to;
        bool valid;
        std::vector<std::pair<int, int>> terms; // condition, value
    } cases[] = {
        {"", "", false, {}},
        {"5", "", true, {{SearchTerm::IsMoreThanOrEqualTo, 5}}},
        {"", "7", true, {{SearchTerm::IsLessThanOrEqualTo, 7}}},
        {"3", "9", true, {{SearchTerm::IsMoreThanOrEqualTo, 3}, {SearchTerm::IsLessThanOrEqualTo, 9}}},
        {"4", "4", true, {{SearchTerm::IsMoreThanOrEqualTo, 4}, {SearchTerm::IsLessThanOrEqualTo, 4}}},
        {"9", "3", false, {}},
        {"05", "", false, {}},
        {"0", "", false, {}},
        {"", "0", false, {}},
        {"12345678901", "", false, {}},
        {"1234567890", "", true, {{SearchTerm::IsMoreThanOrEqualTo, 1234567890}}},
        {"2147483647", "", true, {{SearchTerm::IsMoreThanOrEqualTo, 2147483647}}},
        // Ten digits beyond what the term holds: refused as an illegal value.
        {"2147483648", "", false, {}},
        {"", "9999999999", false, {}},
        {"-1", "", false, {}},
        {" 5", "", false, {}},
        {"5a", "", false, {}},
    };
    XercesDataElementManager& d = XercesDataElementManager::Instance();
    for (const auto& c : cases) {
        // Names the failing pair in the messages, since the checks below print only single values.
        SCOPED_TRACE(std::string("from '") + c.from + "' to '" + c.to + "'");
        // A new page for each case, so no bound is carried over from the one before.
        QNSearchByIdPage page;
        page.Create();
        page.FromEdit()->setText(QString::fromUtf8(c.from));
        page.ToEdit()->setText(QString::fromUtf8(c.to));
        EXPECT_EQ(page.IsValid(), c.valid);
        // Built for refused entries too: they give a search by ID with no terms, so 9 to 3 yields
        // neither bound.
        const Search search = page.BuildSearch();
        EXPECT_EQ(search.GetSearchType(), Search::SearchById);
        EXPECT_TRUE(search.GetMatchAll());
        const std::vector<SearchTerm> terms = search.GetTerms();
        // Must hold before the loop, which uses the same index for both vectors.
        ASSERT_EQ(terms.size(), c.terms.size());
        for (std::size_t i = 0; i < terms.size(); ++i) {
            EXPECT_EQ(terms[i].GetCondition(), c.terms[i].first);
            EXPECT_EQ(terms[i].GetIntValue(), c.terms[i].second);
            EXPECT_EQ(terms[i].GetField(), d.FieldByKey("Technical", "MetadataTechnicalId"));
            EXPECT_EQ(terms[i].GetValueType(), "Integer");
        }
    }
}

// Showing a search writes only the bounds it contains, so an edit keeps its old text unless Clear
// is called first.
TEST_F(SearchPages, IdSearchShownAgainFillsOnlyItsBounds)
{
    QNSearchByIdPage page;
    page.Create();
    page.FromEdit()->setText(QStringLiteral("12"));
    page.ToEdit()->setText(QStringLiteral("30"));
    const Search search = page.BuildSearch();
    page.Clear();
    EXPECT_TRUE(page.FromEdit()->text().isEmpty());
    EXPECT_TRUE(page.ToEdit()->text().isEmpty());
    page.ShowSearch(search);
    EXPECT_EQ(page.FromEdit()->text(), QStringLiteral("12"));
    EXPECT_EQ(page.ToEdit()->text(), QStringLiteral("30"));

    // A search with only a lower bound leaves the upper edit as it was.
    Search lower(Search::SearchById);
    // With -1 as the upper bound, only the term for 7 and above is added.
    XercesSearchFile::AddIdRangeTerms(&lower, 7, -1);
    page.ShowSearch(lower);
    EXPECT_EQ(page.FromEdit()->text(), QStringLiteral("7"));
    EXPECT_EQ(page.ToEdit()->text(), QStringLiteral("30"));
}

TEST_F(SearchPages, SavedSearchPageRunsTheStoredSearch)
{
    Search stored(Search::SearchById);
    // Gives two terms, the lower bound 2 and then the upper bound 3; the check of term 1 below
    // relies on this order.
    XercesSearchFile::AddIdRangeTerms(&stored, 2, 3);
    XercesSearchFile::Instance().AddSearch(&stored, "Second and third");
    Search words(Search::SimpleSearch);
    words.SetMatchAll(false);
    XercesSearchFile::AddSimpleSearchWord(&words, "car");
    XercesSearchFile::Instance().AddSearch(&words, "Cars");

    QNSavedSearchPage page;
    page.Create();
    QListWidget* list = page.NameList();
    ASSERT_EQ(list->count(), 2);
    EXPECT_EQ(list->item(0)->text(), QStringLiteral("Cars")) << "sorted";
    EXPECT_FALSE(page.IsValid()) << "nothing selected";

    // Row 1 is "Second and third", although it was stored first, because the list is sorted.
    list->setCurrentRow(1);
    ASSERT_TRUE(page.IsValid());
    const Search search = page.BuildSearch();
    EXPECT_EQ(search.GetSearchType(), Search::SearchById);
    ASSERT_EQ(search.GetTerms().size(), 2u);
    EXPECT_EQ(search.GetTerms()[1].GetIntValue(), 3);

    // A name that vanished from the file meanwhile gives an empty simple search.
    XercesSearchFile::Instance().RemoveSearch("Second and third");
    // The stored search is looked up at each call, not kept from when the row was selected, so the
    // same selection now gives a different result.
    const Search gone = page.BuildSearch();
    EXPECT_EQ(gone.GetSearchType(), Search::SimpleSearch);
    // "Cars" is a simple search too, but was stored with match-all off and with terms; this check
    // and the next show that the result is not that search.
    EXPECT_TRUE(gone.GetMatchAll());
    EXPECT_TRUE(gone.GetTerms().empty());
}

TEST_F(SearchPages, AdvancedPageBuildsItsConditions)
{
    QNAdvancedSearchPage page;
    page.Create();
    QNSearchTermList* list = page.TermList();
    ASSERT_EQ(list->RowCount(), 2);
    EXPECT_TRUE(page.MatchAllButton()->isChecked());
    EXPECT_FALSE(page.IsValid());

    // Row 0 stays empty on purpose: one filled row makes the page valid, and the empty one adds no
    // term.
    FillRow(*list, 1, "Technical", "MetadataTechnicalCamera", SearchTerm::Contains, "Can");
    ASSERT_TRUE(page.IsValid());
    Search search = page.BuildSearch();
    EXPECT_EQ(search.GetSearchType(), Search::AdvancedSearch);
    EXPECT_TRUE(search.GetMatchAll());
    ASSERT_EQ(search.GetTerms().size(), 1u);

    page.MatchAnyButton()->setChecked(true);
    // Checking one radio button has to uncheck the other, and the search is built from their state
    // at the time of the call.
    EXPECT_FALSE(page.BuildSearch().GetMatchAll());

    // Leaves two empty rows, as after Create, and so a page that is not valid.
    page.Clear();
    EXPECT_EQ(list->RowCount(), 2);
    EXPECT_FALSE(page.IsValid());
}

// Remove is disabled when the last row goes, and only adding a row enables it again. Clear brings
// back two rows without touching the button, so its state does not simply follow the row count.
TEST_F(SearchPages, RemoveStaysDisabledAfterClearUntilAdd)
{
    QNAdvancedSearchPage page;
    page.Create();
    QPushButton* remove = page.RemoveButton();
    EXPECT_TRUE(remove->isEnabled());
    remove->click();
    // One of the two rows is left, so the button stays enabled.
    EXPECT_TRUE(remove->isEnabled());
    remove->click();
    EXPECT_EQ(page.TermList()->RowCount(), 0);
    EXPECT_FALSE(remove->isEnabled());
    page.Clear();
    EXPECT_EQ(page.TermList()->RowCount(), 2);
    EXPECT_FALSE(remove->isEnabled());
    page.AddButton()->click();
    EXPECT_EQ(page.TermList()->RowCount(), 3);
    EXPECT_TRUE(remove->isEnabled());
}

TEST_F(SearchPages, AdvancedSearchShownEndsWithAnEmptyRow)
{
    QNAdvancedSearchPage source;
    source.Create();
    FillRow(*source.TermList(), 0, "Technical", "MetadataTechnicalCamera", SearchTerm::Contains, "Can");
    FillRow(*source.TermList(), 1, "Technical", "MetadataTechnicalWidth", SearchTerm::IsMoreThan, "100");
    // The page starts with two rows, so a third has to be added before row 2 can be filled.
    source.OnAdd();
    // An empty value still makes a term when the rest of the row is filled, which is why three
    // terms are expected.
    FillRow(*source.TermList(), 2, "Person", "MetadataPersonName", SearchTerm::Is, "");
    source.MatchAnyButton()->setChecked(true);
    const Search three = source.BuildSearch();
    ASSERT_EQ(three.GetTerms().size(), 3u);

    QNAdvancedSearchPage page;
    page.Create();
    page.ShowSearch(three);
    // Three terms plus one empty row for a further condition.
    EXPECT_EQ(page.TermList()->RowCount(), 4);
    EXPECT_TRUE(page.MatchAnyButton()->isChecked());
    EXPECT_FALSE(page.MatchAllButton()->isChecked());
    const Search again = page.BuildSearch();
    // The empty last row adds nothing, so a search that is shown and built again keeps its three
    // terms.
    ASSERT_EQ(again.GetTerms().size(), 3u);
    EXPECT_EQ(again.GetTerms()[1].GetIntValue(), 100);
    EXPECT_FALSE(again.GetMatchAll());

    // One term: it and the second of the two rows.
    Search one(Search::AdvancedSearch);
    // Of the three terms only the camera condition is passed on; the new search keeps its default
    // of matching all.
    one.AddTerm(three.GetTerms()[0]);
    page.ShowSearch(one);
    // The four rows from before are replaced, not added to. There are never fewer than two rows
    // here, and one term plus an empty row makes exactly two.
    EXPECT_EQ(page.TermList()->RowCount(), 2);
    // The page was set to match any by the previous search, so showing a search also resets the
    // mode.
    EXPECT_TRUE(page.MatchAllButton()->isChecked());
    EXPECT_EQ(page.BuildSearch().GetTerms().size(), 1u);
}

} // namespace
} // namespace SearchUiTest
