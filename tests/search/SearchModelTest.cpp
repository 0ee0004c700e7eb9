/*
 * Fixes how Search and SearchTerm behave in memory: the values of fresh objects, the conditions
 * offered for each value type, and the rule that terms and searches are kept as copies. No file or
 * database takes part. The last test also uses the one search that the class keeps for the whole
 * process; it expects that to be untouched at the start and puts an empty one back at the end.
 */
#include "SearchTestSupport.h"

#include "model/search/Search.h"

namespace SearchTest {
namespace {

TEST(SearchTermTest, FreshTermIsFullyInitialised)
{
    const SearchTerm t;
    EXPECT_EQ(t.GetCategory(), nullptr);
    EXPECT_EQ(t.GetField(), nullptr);
    EXPECT_EQ(t.GetCondition(), SearchTerm::Is);
    EXPECT_EQ(t.GetValueType(), "Error");
    EXPECT_EQ(t.GetStringValue(), "");
    EXPECT_EQ(t.GetIntValue(), -1);
    EXPECT_EQ(t.GetRealValue(), -1.0);
    EXPECT_FALSE(t.GetBoolValue());
    const DateTime d = t.GetDateTimeValue();
    EXPECT_TRUE(d.IsUnknown());
    EXPECT_EQ(d.GetYear(), DateTime::Unknown);
    EXPECT_EQ(d.GetSecond(), DateTime::Unknown);
}

TEST(SearchTermTest, ConditionsForEachValueType)
{
    // The order counts, not just the content: is, is not, more than, at least, less than, at most.
    // That is why the codes do not ascend.
    const std::vector<int> ordered = {0, 1, 4, 6, 5, 7};
    const struct {
        const char* type;
        std::vector<int> conditions;
    } cases[] = {
        {"Integer", ordered},        {"Real", ordered},        {"Date", ordered},
        {"Time", ordered},           {"String", {0, 1, 8, 9, 10, 11}},
        {"Group", {2, 3}},           {"Enumeration", {0, 1}}, {"Language", {0, 1}},
        {"Country", {0, 1}},         {"Boolean", {0}},         {"Error", {}},
        {"", {}},                    {"integer", {}},
    };
    // Type names are compared exactly, so "integer" gets no conditions, like "Error" and the empty
    // name.
    for (const auto& c : cases)
        EXPECT_EQ(SearchTerm::ConditionsForValueType(c.type), c.conditions) << c.type;
}

TEST(SearchTermTest, CopyHasItsOwnValues)
{
    SearchTerm a = TextTerm("Technical", "MetadataTechnicalCamera", SearchTerm::Contains, "Can");
    a.SetDateTimeValue(DateTime(2004, 10, 13, 1, 2, 3));
    SearchTerm b = a;
    // Changing the original after the copy would show up in b if text or date were shared. The
    // field definition, in contrast, is the same object in both.
    a.SetStringValue("other");
    a.SetDateTimeValue(DateTime());
    EXPECT_EQ(b.GetStringValue(), "Can");
    EXPECT_EQ(b.GetDateTimeValue().GetYear(), 2004);
    EXPECT_EQ(b.GetField(), a.GetField());
}

TEST(SearchModel, ConstructionAndTerms)
{
    const Search plain;
    EXPECT_EQ(plain.GetSearchType(), Search::SimpleSearch);
    EXPECT_TRUE(plain.GetMatchAll());
    EXPECT_TRUE(plain.GetTerms().empty());

    Search s(Search::AdvancedSearch);
    EXPECT_EQ(s.GetSearchType(), 2);
    EXPECT_TRUE(s.GetMatchAll());
    SearchTerm t = IntTerm("Technical", "MetadataTechnicalWidth", SearchTerm::IsMoreThan, 800);
    s.AddTerm(t);
    t.SetIntValue(5); // the search keeps its own copy
    s.AddTerm(t);
    ASSERT_EQ(s.GetTerms().size(), 2u);
    EXPECT_EQ(s.GetTerms()[0].GetIntValue(), 800);
    EXPECT_EQ(s.GetTerms()[1].GetIntValue(), 5);
}

TEST(SearchModel, LastSearchStartsEmptyAndKeepsACopy)
{
    const Search initial = Search::GetLastSearch();
    EXPECT_EQ(initial.GetSearchType(), 0);
    EXPECT_TRUE(initial.GetMatchAll());
    EXPECT_TRUE(initial.GetTerms().empty());

    Search s(Search::SearchById);
    s.SetMatchAll(false);
    s.AddTerm(IntTerm("Technical", "MetadataTechnicalId", SearchTerm::IsMoreThanOrEqualTo, 7));
    Search::SetLastSearch(s);
    // Added after SetLastSearch, so a stored reference would show two terms instead of one.
    s.AddTerm(SearchTerm());
    const Search last = Search::GetLastSearch();
    EXPECT_EQ(last.GetSearchType(), Search::SearchById);
    EXPECT_FALSE(last.GetMatchAll());
    ASSERT_EQ(last.GetTerms().size(), 1u);
    EXPECT_EQ(last.GetTerms()[0].GetIntValue(), 7);
    // The state outlives the test; without this, a repeated run in the same process would fail its
    // first checks.
    Search::SetLastSearch(Search());
}

} // namespace
} // namespace SearchTest
