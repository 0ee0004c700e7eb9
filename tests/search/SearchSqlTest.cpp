/*
 * Checks, as plain text, the SELECT statements that SQLiteSearchEntity builds from advanced
 * searches; the statements are compared, not run. Terms are made with the support header's
 * helpers, which look up category, field and value type in the shared definitions, so the column
 * names expected here depend on the shipped profile. Sql() carries the terms through a Search into
 * the entity and returns the finished statement. One table pairs single terms with their expected
 * condition, further tests cover joining and quoting, and a last table lists terms that must raise
 * an exception instead of giving a statement.
 */
#include "SearchTestSupport.h"

#include "model/search/Search.h"
#include "database/QNDatabaseException.h"
#include "database/entities/SQLiteSearchEntity.h"

#include <cmath>
#include <limits>

namespace SearchTest {
namespace {

// Each expected statement starts with this status restriction, so search conditions can be
// appended behind " AND " and there is no case without a WHERE.
const std::string kBase = "SELECT imageId FROM QNImage WHERE statusLabel = 1";
// The leading space lets this be appended directly to the base or to a condition.
const std::string kOrder = " ORDER BY creationDate DESC, creationTime DESC";

// A new Search and a new entity for each call keep one case from affecting the next. Exceptions
// are passed on to the caller, which the refusal test relies on. With matchAll false the terms are
// joined by OR instead of AND.
std::string Sql(const std::vector<SearchTerm>& terms, bool matchAll = true)
{
    Search s(Search::AdvancedSearch);
    s.SetMatchAll(matchAll);
    for (const SearchTerm& t : terms)
        s.AddTerm(t);
    SQLiteSearchEntity entity;
    entity.SetSearch(s);
    return entity.BuildSearchQuery();
}

// Serves date fields and time fields alike; the parts that do not apply are passed as unknown. An
// unknown month and day are expected as nines: 2004 alone becomes 20049999, which sorts after
// 20041231 and before 20050101. "At least 2004" therefore does not find 20041013, but does find a
// picture stored with just the year 2004.
SearchTerm DateTerm(const std::string& category, const std::string& key, int condition,
                    const DateTime& value)
{
    SearchTerm t = Term(category, key, condition);
    t.SetDateTimeValue(value);
    return t;
}

// Fixed to the latitude field, so real cases differ in condition and value alone. The expected
// bounds lie half a step of the sixth digit away from the shown value: 48.5 shows as 48.5000, its
// neighbours are 48.4999 and 48.5001, so the bounds are 48.49995 and 48.50005. "More than" starts
// at the upper bound, which leaves out pictures that show the same value.
SearchTerm RealTerm(int condition, double value)
{
    SearchTerm t = Term("General", "MetadataGeneralLatitude", condition);
    t.SetRealValue(value);
    return t;
}

// An empty search must add neither a dangling AND nor an empty pair of parentheses.
TEST(SearchSql, NoTermsFindsEveryAcceptedPicture)
{
    EXPECT_EQ(Sql({}), kBase + kOrder);
    // Joining by OR is the riskier case here, since an empty group "()" would not be valid SQL.
    EXPECT_EQ(Sql({}, false), kBase + kOrder);
}

// Runs one term at a time, so a failure points to the translation of that term and not to the
// joining.
TEST(SearchSql, OneTermPerCategoryAndCondition)
{
    // Leaves two parentheses open, which the cases close with "))", and omits the leading imageId
    // so that a case can put NOT before it. Negation belongs outside the subquery: "title does not
    // contain Dr" must drop a picture as soon as one of its persons matches, while a picture
    // without persons is still found.
    const std::string person =
        "IN (SELECT imageId FROM QNElement WHERE elementId IN (SELECT elementId FROM QNPersonElement WHERE ";
    // GROUP BY gives no row for a picture without usages, so a count of 0 never appears in num.
    // Conditions that 0 fulfils are therefore expected as NOT IN with the opposite comparison.
    // "Fewer than 2" becomes NOT IN (num > 1): a picture with 0 usages is missing from the
    // subquery and is found, one with 2 usages is listed there and drops out. Conditions that 0
    // does not fulfil, such as "at least 1", use IN directly.
    const std::string usageCount =
        "IN (SELECT imageId FROM (SELECT COUNT(imageId) AS num, imageId FROM QNUsage GROUP BY imageId) WHERE num ";
    // Follows the same rule as the usage count. Persons and other elements are counted by type in
    // QNElement, so their cases spell out the whole subquery.
    const std::string limitCount =
        "IN (SELECT imageId FROM (SELECT COUNT(imageId) AS num, imageId FROM QNLimit GROUP BY imageId) WHERE num ";
    // Group names are compared with = and not LIKE, so a % or _ in a name is an ordinary character
    // and not a wildcard.
    const std::string group =
        "IN (SELECT imageId FROM QNGroupImageLink WHERE groupId IN (SELECT groupId FROM QNGroup WHERE name ";

    SearchTerm booleanTrue = Term("General", "MetadataGeneralCataloguingComplete", SearchTerm::Is);
    booleanTrue.SetBoolValue(true);
    // The copy differs from booleanTrue in its value alone, so the two cases pin down how true and
    // false turn into 'Y' and 'N'.
    SearchTerm booleanFalse = booleanTrue;
    booleanFalse.SetBoolValue(false);
    SearchTerm time = DateTerm("General", "MetadataGeneralCreationTime", SearchTerm::IsLessThan,
                               DateTime(DateTime::Unknown, DateTime::Unknown, DateTime::Unknown, 12, 30, 0));

    // The condition numbers used below are 0 is, 1 is not, 2 belongs to, 3 does not belong to, 4
    // more than, 5 less than, 6 at least, 7 at most, 8 begins with, 9 ends with, 10 contains and
    // 11 does not contain.
    const struct {
        const char* what;
        SearchTerm term;
        // Holds just the condition; the loop puts the base before it and the order behind it.
        std::string sql;
    } cases[] = {
        // Columns of the picture row: every value quoted.
        {"text is", TextTerm("Technical", "MetadataTechnicalCamera", 0, "Canon"), "camera LIKE 'Canon'"},
        {"text is not", TextTerm("Technical", "MetadataTechnicalCamera", 1, "Canon"), "camera NOT LIKE 'Canon'"},
        {"begins", TextTerm("Technical", "MetadataTechnicalCamera", 8, "Can"), "camera LIKE 'Can%'"},
        {"ends", TextTerm("Technical", "MetadataTechnicalCamera", 9, "non"), "camera LIKE '%non'"},
        {"contains", TextTerm("Technical", "MetadataTechnicalCamera", 10, "Can"), "camera LIKE '%Can%'"},
        {"does not contain", TextTerm("Technical", "MetadataTechnicalCamera", 11, "an"), "camera NOT LIKE '%an%'"},
        {"int is", IntTerm("Technical", "MetadataTechnicalWidth", 0, 800), "width = '800'"},
        {"int is not", IntTerm("Technical", "MetadataTechnicalWidth", 1, 800), "width != '800'"},
        {"more", IntTerm("Technical", "MetadataTechnicalWidth", 4, 800), "width > '800'"},
        {"less", IntTerm("Technical", "MetadataTechnicalWidth", 5, 800), "width < '800'"},
        {"more or equal", IntTerm("Technical", "MetadataTechnicalWidth", 6, 800), "width >= '800'"},
        {"less or equal", IntTerm("Technical", "MetadataTechnicalWidth", 7, 800), "width <= '800'"},
        {"id", IntTerm("Technical", "MetadataTechnicalId", 6, 100), "imageId >= '100'"},
        {"enumeration", IntTerm("Technical", "MetadataTechnicalFormat", 1, 3), "formatId != '3'"},
        {"country", IntTerm("General", "MetadataGeneralCreationCountry", 0, 57), "creationCountryLabel = '57'"},
        {"date", DateTerm("General", "MetadataGeneralCreationDate", 0, DateTime(2004, 10, 13, -2, -2, -2)),
         "creationDate = '20041013'"},
        {"date, year only", DateTerm("General", "MetadataGeneralCreationDate", 6, DateTime(2004, -2, -2, -2, -2, -2)),
         "(creationDate >= '20049999' AND creationDate < 99990000)"},
        // An unknown time (999999) is neither before nor after a known one.
        {"time", time, "(creationTime < '123000' AND creationTime < 990000)"},
        // Is: what shows as the value (six significant digits), between the doubles where
        // the shown text changes.
        {"real", RealTerm(0, 48.5), "(latitude >= 48.499950000000005 AND latitude < 48.50005)"},
        {"real, is not", RealTerm(1, 48.5), "(latitude < 48.499950000000005 OR latitude >= 48.50005)"},
        {"real zero", RealTerm(0, 0), "latitude = '0.000000'"},
        // The orderings compare with the same bounds: -0.12345678 shows as -0.123457, and
        // 1234567 as 1.23457e+06, the shown value of 1234565 up to 1234575.
        {"real, many digits", RealTerm(4, -0.12345678), "latitude >= -0.1234565"},
        {"real, large", RealTerm(7, 1234567.0), "latitude < 1234575"},
        {"real zero, at least", RealTerm(6, 0), "latitude >= '0.000000'"},
        {"boolean true", booleanTrue, "cataloguingComplete = 'Y'"},
        {"boolean false", booleanFalse, "cataloguingComplete = 'N'"},
        // Groups: always the group's name.
        {"belongs to", TextTerm("Group", "MetadataGroupName", 2, "Holiday"), "imageId " + group + "= 'Holiday'))"},
        {"does not belong to", TextTerm("Group", "MetadataGroupName", 3, "Holiday"),
         "imageId NOT " + group + "= 'Holiday'))"},
        // Authors and distributors.
        {"author", TextTerm("Author", "MetadataAuthorName", 10, "Smith"),
         "imageId IN (SELECT imageId FROM QNAuthorImageLink WHERE authorId IN (SELECT authorID FROM QNAuthor "
         "WHERE name LIKE '%Smith%'))"},
        {"author country", IntTerm("Author", "MetadataAuthorCountry", 1, 12),
         "imageId NOT IN (SELECT imageId FROM QNAuthorImageLink WHERE authorId IN (SELECT authorID FROM "
         "QNAuthor WHERE countryLabel = '12'))"},
        {"distributor", TextTerm("Distributor", "MetadataDistributorCity", 8, "Ber"),
         "imageId IN (SELECT imageId FROM QNCompanyImageLink WHERE companyId IN (SELECT companyID FROM "
         "QNCompany WHERE city LIKE 'Ber%'))"},
        // Counts compare numbers; pictures without rows count as 0.
        {"usages fewer than 2", IntTerm("Usage", "MetadataUsageAmount", 5, 2), "imageId NOT " + usageCount + "> 1)"},
        {"usages at most 2", IntTerm("Usage", "MetadataUsageAmount", 7, 2), "imageId NOT " + usageCount + "> 2)"},
        {"usages more than 1", IntTerm("Usage", "MetadataUsageAmount", 4, 1), "imageId " + usageCount + "> 1)"},
        {"usages at least 1", IntTerm("Usage", "MetadataUsageAmount", 6, 1), "imageId " + usageCount + ">= 1)"},
        {"usages at least 0", IntTerm("Usage", "MetadataUsageAmount", 6, 0), "imageId NOT " + usageCount + "< 0)"},
        {"usages exactly 2", IntTerm("Usage", "MetadataUsageAmount", 0, 2), "imageId " + usageCount + "= 2)"},
        {"usages exactly 0", IntTerm("Usage", "MetadataUsageAmount", 0, 0), "imageId NOT " + usageCount + "!= 0)"},
        {"usages not 0", IntTerm("Usage", "MetadataUsageAmount", 1, 0), "imageId " + usageCount + "!= 0)"},
        {"usages not 2", IntTerm("Usage", "MetadataUsageAmount", 1, 2), "imageId NOT " + usageCount + "= 2)"},
        {"usages fewer than 0", IntTerm("Usage", "MetadataUsageAmount", 5, 0), "imageId " + usageCount + "< 0)"},
        {"limits", IntTerm("Limit", "MetadataLimitAmount", 4, 0), "imageId " + limitCount + "> 0)"},
        {"other elements", IntTerm("Other", "MetadataOtherAmount", 0, 2),
         "imageId IN (SELECT imageId FROM (SELECT COUNT(imageId) AS num, imageId FROM QNElement WHERE type = 3 "
         "GROUP BY imageId) WHERE num = 2)"},
        {"persons", IntTerm("Person", "MetadataPersonAmount", 5, 1),
         "imageId NOT IN (SELECT imageId FROM (SELECT COUNT(imageId) AS num, imageId FROM QNElement WHERE type "
         "= 0 GROUP BY imageId) WHERE num > 0)"},
        // Element texts: any language row of any element of the kind.
        {"person name", TextTerm("Person", "MetadataPersonName", 10, "Ann"), "imageId " + person + "name LIKE '%Ann%'))"},
        {"person name is", TextTerm("Person", "MetadataPersonName", 0, "Ann"), "imageId " + person + "name LIKE 'Ann'))"},
        {"person not", TextTerm("Person", "MetadataPersonTitle", 11, "Dr"), "imageId NOT " + person + "title LIKE '%Dr%'))"},
        {"person language", IntTerm("Person", "MetadataPersonLanguage", 1, 40),
         "imageId NOT " + person + "languageLabel = '40'))"},
        {"event", TextTerm("Event", "MetadataEventSeen", 9, "party"),
         "imageId IN (SELECT imageId FROM QNElement WHERE elementId IN (SELECT elementId FROM QNEventElement "
         "WHERE seen LIKE '%party'))"},
        {"other", TextTerm("Other", "MetadataOtherSeen", 10, "car"),
         "imageId IN (SELECT imageId FROM QNElement WHERE elementId IN (SELECT elementId FROM QNOtherElement "
         "WHERE seen LIKE '%car%'))"},
        {"location", TextTerm("Location", "MetadataLocationSeen", 10, "Rome"),
         "imageId IN (SELECT imageId FROM QNElement WHERE elementId IN (SELECT elementId FROM "
         "QNLocationElement WHERE seen LIKE '%Rome%'))"},
        {"comment", TextTerm("Comment", "MetadataCommentCommentText", 10, "nice"),
         "imageId IN (SELECT imageId FROM QNElement WHERE elementId IN (SELECT elementId FROM QNCommentElement "
         "WHERE commentText LIKE '%nice%'))"},
        // Limits and usages: ordering values unquoted.
        {"limit start", DateTerm("Limit", "MetadataLimitStartDate", 4, DateTime(2004, 1, 1, -2, -2, -2)),
         "imageId IN (SELECT imageId FROM QNLimit WHERE (startDate > 20040101 AND startDate < 99990000))"},
        {"limit stop", DateTerm("Limit", "MetadataLimitStopDate", 7, DateTime(2005, 12, 31, -2, -2, -2)),
         "imageId IN (SELECT imageId FROM QNLimit WHERE (stopDate <= 20051231 AND stopDate < 99990000))"},
        // A limit without a stop date runs on: later than any date.
        {"limit stop later", DateTerm("Limit", "MetadataLimitStopDate", 4, DateTime(2005, 12, 31, -2, -2, -2)),
         "imageId IN (SELECT imageId FROM QNLimit WHERE stopDate > 20051231)"},
        {"limit stop at least", DateTerm("Limit", "MetadataLimitStopDate", 6, DateTime(2005, 12, 31, -2, -2, -2)),
         "imageId IN (SELECT imageId FROM QNLimit WHERE stopDate >= 20051231)"},
        {"limit type", IntTerm("Limit", "MetadataLimitType", 1, 1),
         "imageId NOT IN (SELECT imageId FROM QNLimit WHERE typeLabel = '1')"},
        {"usage method", TextTerm("Usage", "MetadataUsageMethod", 0, "print"),
         "imageId IN (SELECT imageId FROM QNUsage WHERE method LIKE 'print')"},
        {"usage time", DateTerm("Usage", "MetadataUsageUsageTime", 6, DateTime(-2, -2, -2, 9, 5, 0)),
         "imageId IN (SELECT imageId FROM QNUsage WHERE (usageTime >= 090500 AND usageTime < 990000))"},
        {"usage date", DateTerm("Usage", "MetadataUsageUsageDate", 5, DateTime(2004, 2, 29, -2, -2, -2)),
         "imageId IN (SELECT imageId FROM QNUsage WHERE (usageDate < 20040229 AND usageDate < 99990000))"},
    };
    // The whole statement is compared, so a changed space or parenthesis fails too. EXPECT_EQ lets
    // the remaining cases run after a failure, and the label tells which one failed.
    for (const auto& c : cases)
        EXPECT_EQ(Sql({c.term}), kBase + " AND " + c.sql + kOrder) << c.what;
}

TEST(SearchSql, TermsAreJoinedAndAnyStaysInsideTheStatusRestriction)
{
    // The three terms cover a text column, a number column and a subquery, so the joining is
    // checked across different kinds of condition.
    const SearchTerm a = TextTerm("Technical", "MetadataTechnicalCamera", 10, "Can");
    const SearchTerm b = IntTerm("Technical", "MetadataTechnicalWidth", 4, 800);
    const SearchTerm c = TextTerm("Group", "MetadataGroupName", 2, "Holiday");
    const std::string g =
        "imageId IN (SELECT imageId FROM QNGroupImageLink WHERE groupId IN (SELECT groupId FROM QNGroup "
        "WHERE name = 'Holiday'))";
    // The conditions keep the order in which the terms were added.
    EXPECT_EQ(Sql({a, b, c}),
              kBase + " AND camera LIKE '%Can%' AND width > '800' AND " + g + kOrder);
    // AND binds more tightly than OR in SQL. Without the parentheses, the width condition alone
    // would be enough to find a picture of any status.
    EXPECT_EQ(Sql({a, b, c}, false),
              kBase + " AND (camera LIKE '%Can%' OR width > '800' OR " + g + ")" + kOrder);
    // A single condition needs no parentheses, even when any match is enough.
    EXPECT_EQ(Sql({a}, false), kBase + " AND camera LIKE '%Can%'" + kOrder);
}

TEST(SearchSql, TextValuesAreQuoted)
{
    // Each single quote inside the value is doubled, while the % signs of "contains" are added
    // outside the value.
    EXPECT_EQ(Sql({TextTerm("Technical", "MetadataTechnicalCamera", 10, "O'Brien's")}),
              kBase + " AND camera LIKE '%O''Brien''s%'" + kOrder);
    // The quote after x is doubled, so the text literal goes on to the quote that follows the two
    // dashes. The parenthesis, the OR and the dashes remain part of the group name being compared.
    EXPECT_EQ(Sql({TextTerm("Group", "MetadataGroupName", 2, "x') OR 1=1 --")}),
              kBase +
                  " AND imageId IN (SELECT imageId FROM QNGroupImageLink WHERE groupId IN (SELECT groupId "
                  "FROM QNGroup WHERE name = 'x'') OR 1=1 --'))" +
                  kOrder);
    // Double quotes and backslashes mean nothing in SQL texts and pass as they are.
    EXPECT_EQ(Sql({TextTerm("Person", "MetadataPersonName", 10, "a\"b\\c")}),
              kBase +
                  " AND imageId IN (SELECT imageId FROM QNElement WHERE elementId IN (SELECT elementId FROM "
                  "QNPersonElement WHERE name LIKE '%a\"b\\c%'))" +
                  kOrder);
}

// Refusals: code 17 before any SQL is built.
TEST(SearchSql, TermsTheTranslationRefuses)
{
    XercesDataElementManager& d = XercesDataElementManager::Instance();

    // This and most of the following terms start out valid and have one part replaced, so the
    // refusal can be traced to that part.
    SearchTerm unknownCategory = TextTerm("Technical", "MetadataTechnicalCamera", 10, "x");
    unknownCategory.SetCategory(d.CategoryByName("NoSuchCategory"));
    SearchTerm element = TextTerm("Technical", "MetadataTechnicalCamera", 10, "x");
    element.SetCategory(d.CategoryByName("Element"));
    // Has neither category nor field set, and must still end in the regular refusal.
    SearchTerm noDefinitions;
    noDefinitions.SetValueType("String");
    SearchTerm unknownField = TextTerm("Technical", "MetadataTechnicalCamera", 10, "x");
    // The field is replaced afterwards because Term() itself reports a test failure for a key that
    // leads to the default field. The category is known here, so the column is what gets refused.
    unknownField.SetField(d.FieldByKey("Technical", "NoSuchField"));

    // A saved file may pair any value type with any condition: a text value never goes
    // unquoted into the statement.
    SearchTerm textMore = TextTerm("Limit", "MetadataLimitDescription", 4, "0) OR (1=1");
    // Together with the terms around it, this covers text under an ordering condition on a limit
    // row, a picture column and a group name.
    SearchTerm textMoreColumn = TextTerm("Technical", "MetadataTechnicalCamera", 5, "x");
    SearchTerm groupLess = TextTerm("Group", "MetadataGroupName", 7, "1");
    SearchTerm booleanMore = Term("General", "MetadataGeneralCataloguingComplete", 4);
    // A five-digit year would give 123450101, nine digits instead of eight. That number lies above
    // the 99990000 bound used to leave out unknown dates, so comparisons would no longer follow
    // the calendar.
    SearchTerm badDate = DateTerm("Limit", "MetadataLimitStartDate", 4, DateTime(12345, 1, 1, -2, -2, -2));
    // Unlike -2, which marks an unknown part, -5 has no written form in a date.
    SearchTerm negativeDay = DateTerm("Limit", "MetadataLimitStartDate", 6, DateTime(2004, 1, -5, -2, -2, -2));
    // An hour of 100 would give 1000000, seven digits instead of six and above the 990000 bound
    // for times.
    SearchTerm badTime = DateTerm("Usage", "MetadataUsageUsageTime", 5, DateTime(-2, -2, -2, 100, 0, 0));
    // Neither NaN nor infinity has a range of numbers around a shown value, so no bounds can be
    // derived for them.
    SearchTerm nanReal = RealTerm(0, std::nan(""));
    SearchTerm infReal = RealTerm(4, std::numeric_limits<double>::infinity());
    SearchTerm amountText = TextTerm("Usage", "MetadataUsageAmount", 0, "2");
    // Overrides the type taken from the definition. The text "2" looks like a number, but the
    // value type decides and the count is refused.
    amountText.SetValueType("String");
    // The value is a proper number here, so the message must name the condition and not the value.
    SearchTerm amountContains = IntTerm("Usage", "MetadataUsageAmount", 10, 2);
    // Conditions run from 0 to 11; this term and the next lie just outside either end, one on a
    // picture column and one on an element subquery.
    SearchTerm conditionTooHigh = TextTerm("Technical", "MetadataTechnicalCamera", 12, "x");
    SearchTerm conditionNegative = TextTerm("Person", "MetadataPersonName", -1, "x");

    // Columns come from the definitions file and must be plain names.
    FieldDefinition badColumn(true, "Technical", "MetadataTechnicalCamera", "String", true, true, true,
                              "camera = camera OR 1", -1, true);
    FieldDefinition emptyColumn(true, "Person", "MetadataPersonName", "String", true, true, true, "", -1, true);
    // Made up of letters and digits alone, so what is tested is the rule about the first
    // character.
    FieldDefinition digitColumn(true, "Usage", "MetadataUsageMethod", "String", true, true, true, "1abc", -1, true);
    SearchTerm badColumnTerm = TextTerm("Technical", "MetadataTechnicalCamera", 10, "x");
    // The term receives the address of a local definition. The definitions are declared before the
    // table of cases, so they outlive the terms copied into it.
    badColumnTerm.SetField(&badColumn);
    SearchTerm emptyColumnTerm = TextTerm("Person", "MetadataPersonName", 10, "x");
    emptyColumnTerm.SetField(&emptyColumn);
    SearchTerm digitColumnTerm = TextTerm("Usage", "MetadataUsageMethod", 10, "x");
    digitColumnTerm.SetField(&digitColumn);

    // All refusals share code 17, so the message is what shows which check stopped the term.
    const struct {
        const char* what;
        SearchTerm term;
        const char* message;
    } cases[] = {
        {"unknown category", unknownCategory, "Unknown search field."},
        {"category without a rule", element, "Unknown search field."},
        {"no definitions", noDefinitions, "Unknown search field."},
        {"unknown field", unknownField, "Invalid search column."},
        {"text with more than", textMore, "Invalid search value."},
        {"text with less than on a column", textMoreColumn, "Invalid search value."},
        {"group with at most", groupLess, "Invalid search value."},
        {"boolean with more than", booleanMore, "Invalid search value."},
        {"five-digit year", badDate, "Invalid search value."},
        {"negative day", negativeDay, "Invalid search value."},
        {"three-digit hour", badTime, "Invalid search value."},
        {"real not a number", nanReal, "Invalid search value."},
        {"real infinite", infReal, "Invalid search value."},
        {"count with a text value", amountText, "Invalid search value."},
        {"count with contains", amountContains, "Invalid search condition."},
        {"condition 12", conditionTooHigh, "Invalid search condition."},
        {"condition -1", conditionNegative, "Invalid search condition."},
        {"column with an expression", badColumnTerm, "Invalid search column."},
        {"empty column", emptyColumnTerm, "Invalid search column."},
        {"column starting with a digit", digitColumnTerm, "Invalid search column."},
    };
    // Placed before the refused term in each search, so a valid first term must not keep a later
    // one from being checked.
    const SearchTerm good = TextTerm("Technical", "MetadataTechnicalCamera", 10, "x");
    for (const auto& c : cases) {
        // Failure() returns -1 and an empty message when nothing is raised, so a term that is
        // wrongly accepted fails both comparisons.
        const auto failure = Failure([&] { Sql({good, c.term}); });
        EXPECT_EQ(failure.first, 17) << c.what;
        EXPECT_EQ(failure.second, c.message) << c.what;
    }

    // Failure() hands back just code and message, so the exception is caught here directly to read
    // its source name. Catching QNDatabaseException also checks the type: an exception of an
    // unrelated type would leave the test and fail it.
    try {
        Sql({unknownCategory});
        // Reached when the term is accepted; without it the test would pass although nothing was
        // raised.
        FAIL() << "no exception";
    } catch (const QNDatabaseException& e) {
        EXPECT_EQ(e.GetSourceFile(), "common/source/database/entities/SQLiteSearchEntity");
    }
}

} // namespace
} // namespace SearchTest
