#include "database/entities/SQLiteSearchEntity.h"

#include "model/exceptions/DebugSink.h"
#include "model/definitions/FieldDefinition.h"
#include "database/Database.h"
#include "database/DatabaseDateTime.h"
#include "database/QNDatabaseException.h"
#include "database/sqlite/SQLiteReaderConnection.h"
#include "database/sqlite/SQLiteStatement.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <system_error>
#include <utility>
#include <map>
#include <string>

namespace QN {

namespace {

const char* const kBaseQuery = "SELECT imageId FROM QNImage WHERE statusLabel = 1";
const char* const kOrdering = " ORDER BY creationDate DESC, creationTime DESC";

[[noreturn]] void UnknownField(int line)
{
    throw QNDatabaseException(DatabaseCode::UnknownSearchField, SourceName(__FILE__), line,
                              std::string("Unknown search field."));
}

[[noreturn]] void Refuse(int line, const char* message)
{
    throw QNDatabaseException(DatabaseCode::UnknownSearchField, SourceName(__FILE__), line,
                              std::string(message));
}

bool EndsWith(const std::string& text, const std::string& tail)
{
    return text.size() >= tail.size() &&
           text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

bool IsOrdering(int condition)
{
    return condition >= SearchTerm::IsMoreThan && condition <= SearchTerm::IsLessThanOrEqualTo;
}

bool AllDigits(const std::string& text, std::size_t length)
{
    if (text.size() != length)
        return false;
    for (char c : text)
        if (c < '0' || c > '9')
            return false;
    return true;
}

// A definitions file could name anything as a column: only a plain SQL name goes into a
// statement.
std::string CheckedColumn(const FieldDefinition* field)
{
    const std::string column = field->GetDBColumn();
    bool ok = !column.empty();
    for (std::size_t i = 0; ok && i < column.size(); ++i) {
        const char c = column[i];
        const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
        const bool digit = c >= '0' && c <= '9';
        ok = letter || (digit && i > 0);
    }
    if (!ok)
        Refuse(__LINE__, "Invalid search column.");
    return column;
}

std::string RealText(double value)
{
    char buf[400];
    const auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, 6);
    return std::string(buf, r.ptr);
}

// A real as the General block shows it and the user types it back: a default stream's text,
// six significant digits.
std::string ShownText(double value)
{
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, 6);
    return std::string(buf, r.ptr);
}

// The shortest text that reads back as the very same double.
std::string ExactText(double value)
{
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, value);
    return std::string(buf, r.ptr);
}

// The stored values that show as the value does, [low, high): found by halving between a
// double that shows so and one that does not (the neighbours of the shown text lie a unit of
// its last digit away), so that the bounds are the very doubles where the text changes.
// Zero shows so alone.
bool ShownRange(double value, double& low, double& high)
{
    const std::string shown = ShownText(value);
    double centre = 0;
    const auto read = std::from_chars(shown.data(), shown.data() + shown.size(), centre);
    if (read.ec != std::errc() || centre == 0 || !std::isfinite(centre))
        return false;
    const int exponent = static_cast<int>(std::floor(std::log10(std::fabs(centre))));
    const double unit = std::pow(10.0, exponent - 5);
    auto boundary = [&](double in, double out) {
        // in shows as the value does, out does not; they close in on the change.
        for (int i = 0; i < 200; ++i) {
            const double middle = in + (out - in) / 2;
            if (middle == in || middle == out)
                break;
            (ShownText(middle) == shown ? in : out) = middle;
        }
        return std::pair<double, double>(in, out);
    };
    low = boundary(centre, centre - unit).first;
    high = boundary(centre, centre + unit).second;
    return ShownText(low) == shown && ShownText(high) != shown;
}

// The value of the ordering conditions stands without quotes in the subquery forms: it must be
// a number of the term's type.
void CheckOrderingValue(const SearchTerm& term, const std::string& text)
{
    const std::string type = term.GetValueType();
    bool ok;
    if (type == "Integer" || type == "Enumeration" || type == "Language" || type == "Country")
        ok = true;
    else if (type == "Real")
        ok = std::isfinite(term.GetRealValue());
    else if (type == "Date")
        ok = AllDigits(text, 8);
    else if (type == "Time")
        ok = AllDigits(text, 6);
    else
        ok = false;
    if (!ok)
        Refuse(__LINE__, "Invalid search value.");
}

std::string ColumnOperatorSql(const SearchTerm& term, const std::string& v)
{
    const bool text = term.GetValueType() == "String";
    switch (term.GetCondition()) {
    case SearchTerm::Is: return (text ? "LIKE '" : "= '") + v + "'";
    case SearchTerm::IsNot: return (text ? "NOT LIKE '" : "!= '") + v + "'";
    case SearchTerm::BelongsTo: return "= '" + v + "'";
    case SearchTerm::DoesNotBelongTo: return "!= '" + v + "'";
    case SearchTerm::IsMoreThan: return "> '" + v + "'";
    case SearchTerm::IsLessThan: return "< '" + v + "'";
    case SearchTerm::IsMoreThanOrEqualTo: return ">= '" + v + "'";
    case SearchTerm::IsLessThanOrEqualTo: return "<= '" + v + "'";
    case SearchTerm::BeginsWith: return "LIKE '" + v + "%'";
    case SearchTerm::EndsWith: return "LIKE '%" + v + "'";
    case SearchTerm::Contains: return "LIKE '%" + v + "%'";
    case SearchTerm::DoesNotContain: return "NOT LIKE '%" + v + "%'";
    }
    Refuse(__LINE__, "Invalid search condition.");
}

// Every comparison on a real compares it as the user sees it: a stored 48.1234567 shows, and
// is found, as 48.1235; it is "at most 48.1235" and not "more than 48.1235". A value that
// shows as the typed one lies in [low, high), so the orderings compare with those bounds.
std::string ShownRealSql(const SearchTerm& term, const std::string& column, const std::string& v)
{
    double low = 0;
    double high = 0;
    if (!ShownRange(term.GetRealValue(), low, high))
        return column + " " + ColumnOperatorSql(term, v);
    const std::string from = ExactText(low);
    const std::string to = ExactText(high);
    switch (term.GetCondition()) {
    case SearchTerm::Is: return "(" + column + " >= " + from + " AND " + column + " < " + to + ")";
    case SearchTerm::IsNot: return "(" + column + " < " + from + " OR " + column + " >= " + to + ")";
    case SearchTerm::IsMoreThan: return column + " >= " + to;
    case SearchTerm::IsMoreThanOrEqualTo: return column + " >= " + from;
    case SearchTerm::IsLessThan: return column + " < " + from;
    case SearchTerm::IsLessThanOrEqualTo: return column + " < " + to;
    default: return column + " " + ColumnOperatorSql(term, v);
    }
}

// A date whose year is unknown (an undated picture is stored 99999999), or a time whose hour
// is unknown (stored 999999), is neither before nor after a date or time that is known: the
// ordering conditions on such a value leave it out. Compared with a value that is not known
// itself (the browse panel's "not set" year) it stays in. A limit without a stop date (stored
// 99999999) runs without end, later than any date: "stop is more than" keeps it.
std::string DatedOnly(const SearchTerm& term, const std::string& column, std::string condition)
{
    const std::string type = term.GetValueType();
    const int ordering = term.GetCondition();
    if ((type != "Date" && type != "Time") || !IsOrdering(ordering))
        return condition;
    const bool date = type == "Date";
    if (SQLiteSearchEntity::ValueToSqlText(term).compare(0, date ? 4 : 2, date ? "9999" : "99") == 0)
        return condition;
    if (date && column == "stopDate" &&
        (ordering == SearchTerm::IsMoreThan || ordering == SearchTerm::IsMoreThanOrEqualTo))
        return condition;
    return "(" + condition + " AND " + column + (date ? " < 99990000)" : " < 990000)");
}

// The negation of the subquery forms stands outside the subquery, between "imageId" and "IN".
const char* NegationPrefix(int condition)
{
    switch (condition) {
    case SearchTerm::IsNot:
    case SearchTerm::DoesNotBelongTo:
    case SearchTerm::DoesNotContain:
        return " NOT ";
    default:
        return " ";
    }
}

std::string SubqueryOperatorSql(const SearchTerm& term, const std::string& v)
{
    const bool text = term.GetValueType() == "String";
    switch (term.GetCondition()) {
    case SearchTerm::Is:
    case SearchTerm::IsNot: return (text ? "LIKE '" : "= '") + v + "'";
    case SearchTerm::BelongsTo:
    case SearchTerm::DoesNotBelongTo: return "= '" + v + "'";
    case SearchTerm::IsMoreThan: return "> " + v;
    case SearchTerm::IsLessThan: return "< " + v;
    case SearchTerm::IsMoreThanOrEqualTo: return ">= " + v;
    case SearchTerm::IsLessThanOrEqualTo: return "<= " + v;
    case SearchTerm::BeginsWith: return "LIKE '" + v + "%'";
    case SearchTerm::EndsWith: return "LIKE '%" + v + "'";
    case SearchTerm::Contains:
    case SearchTerm::DoesNotContain: return "LIKE '%" + v + "%'";
    }
    Refuse(__LINE__, "Invalid search condition.");
}

// A count of linked rows per picture, compared as a number. The rows grouped by picture hold
// only pictures with at least one row, so when a picture without rows (count 0) satisfies the
// condition the term is written as "not among the pictures whose count fails it", otherwise as
// "among the pictures whose count satisfies it".
std::string AmountSql(const SearchTerm& term, const std::string& countedRows)
{
    if (term.GetValueType() != "Integer")
        Refuse(__LINE__, "Invalid search value.");
    const long n = term.GetIntValue();
    bool zeroMatches;
    std::string holds, fails;
    switch (term.GetCondition()) {
    case SearchTerm::Is:
        zeroMatches = n == 0;
        holds = "= " + std::to_string(n);
        fails = "!= " + std::to_string(n);
        break;
    case SearchTerm::IsNot:
        zeroMatches = n != 0;
        holds = "!= " + std::to_string(n);
        fails = "= " + std::to_string(n);
        break;
    case SearchTerm::IsMoreThan:
        zeroMatches = 0 > n;
        holds = "> " + std::to_string(n);
        fails = "<= " + std::to_string(n);
        break;
    case SearchTerm::IsLessThan:
        zeroMatches = 0 < n;
        holds = "< " + std::to_string(n);
        fails = "> " + std::to_string(n - 1);
        break;
    case SearchTerm::IsMoreThanOrEqualTo:
        zeroMatches = 0 >= n;
        holds = ">= " + std::to_string(n);
        fails = "< " + std::to_string(n);
        break;
    case SearchTerm::IsLessThanOrEqualTo:
        zeroMatches = 0 <= n;
        holds = "<= " + std::to_string(n);
        fails = "> " + std::to_string(n);
        break;
    default:
        Refuse(__LINE__, "Invalid search condition.");
    }
    return std::string("imageId") + (zeroMatches ? " NOT " : " ") +
           "IN (SELECT imageId FROM (SELECT COUNT(imageId) AS num, imageId FROM " + countedRows +
           " GROUP BY imageId) WHERE num " + (zeroMatches ? fails : holds) + ")";
}

// The table of the language rows of each element category.
const char* ElementTable(const std::string& category)
{
    if (category == "Person")
        return "QNPersonElement";
    if (category == "Event")
        return "QNEventElement";
    if (category == "Other")
        return "QNOtherElement";
    if (category == "Location")
        return "QNLocationElement";
    if (category == "Comment")
        return "QNCommentElement";
    return nullptr;
}

// SQLite refuses an expression nested more than 1000 deep, and a chain of n joined terms nests
// n deep (a simple search of 150 words has 1,050 terms). Up to this many terms form one chain;
// more are joined as at most this many parenthesised groups, each joined the same way, which
// means the same and nests about this many deep per level.
constexpr std::size_t kTermsPerChain = 100;

std::string JoinConditions(const std::vector<std::string>& conditions, std::size_t begin,
                           std::size_t end, const char* joiner)
{
    std::string sql;
    const std::size_t count = end - begin;
    if (count <= kTermsPerChain) {
        for (std::size_t i = begin; i < end; ++i) {
            if (i > begin)
                sql += joiner;
            sql += conditions[i];
        }
        return sql;
    }
    const std::size_t groupSize = (count + kTermsPerChain - 1) / kTermsPerChain;
    for (std::size_t first = begin; first < end; first += groupSize) {
        const std::size_t last = std::min(end, first + groupSize);
        if (first > begin)
            sql += joiner;
        if (last - first == 1)
            sql += conditions[first];
        else
            sql += "(" + JoinConditions(conditions, first, last, joiner) + ")";
    }
    return sql;
}

// A term's SQL is head + condition + tail. For the subquery forms the condition is the
// innermost comparison, and the term is shareable when the subquery is not negated: then
// alternatives that differ only in that comparison can share the subquery.
struct TermSql {
    std::string head;
    std::string condition;
    std::string tail;
    bool shareable;
};

TermSql TranslateTerm(const SearchTerm& term)
{
    const FieldDefinition* category = term.GetCategory();
    const FieldDefinition* field = term.GetField();
    if (!category || !field)
        UnknownField(__LINE__);
    const int condition = term.GetCondition();
    if (condition < SearchTerm::Is || condition > SearchTerm::DoesNotContain)
        Refuse(__LINE__, "Invalid search condition.");

    const std::string name = category->GetCategory();
    const std::string key = field->GetLabel();
    const bool amount = EndsWith(key, "Amount");

    if (name == "Technical" || name == "General") {
        const std::string column = CheckedColumn(field);
        const std::string v = SQLiteSearchEntity::ValueToSqlText(term);
        if (IsOrdering(condition))
            CheckOrderingValue(term, v);
        if (term.GetValueType() == "Real")
            return {std::string(), ShownRealSql(term, column, v), std::string(), false};
        return {std::string(), DatedOnly(term, column, column + " " + ColumnOperatorSql(term, v)),
                std::string(), false};
    }

    // The forms below put the ordering values unquoted into the statement.
    auto value = [&term, condition]() {
        const std::string v = SQLiteSearchEntity::ValueToSqlText(term);
        if (IsOrdering(condition))
            CheckOrderingValue(term, v);
        return v;
    };
    const char* negation = NegationPrefix(condition);
    const bool positive = std::string(negation) == " ";

    if (name == "Group") {
        const std::string v = value();
        return {std::string("imageId") + negation +
                    "IN (SELECT imageId FROM QNGroupImageLink WHERE groupId IN (SELECT groupId FROM "
                    "QNGroup WHERE ",
                "name " + SubqueryOperatorSql(term, v), "))", positive};
    }
    if (name == "Author" || name == "Distributor") {
        const std::string column = CheckedColumn(field);
        const std::string v = value();
        const char* inner =
            name == "Author"
                ? "IN (SELECT imageId FROM QNAuthorImageLink WHERE authorId IN (SELECT authorID "
                  "FROM QNAuthor WHERE "
                : "IN (SELECT imageId FROM QNCompanyImageLink WHERE companyId IN (SELECT "
                  "companyID FROM QNCompany WHERE ";
        return {std::string("imageId") + negation + inner,
                DatedOnly(term, column, column + " " + SubqueryOperatorSql(term, v)), "))",
                positive};
    }
    if (key == "MetadataUsageAmount")
        return {std::string(), AmountSql(term, "QNUsage"), std::string(), false};
    if (key == "MetadataLimitAmount")
        return {std::string(), AmountSql(term, "QNLimit"), std::string(), false};
    if (amount) {
        // Elements are counted by kind: the category's DBCode is the element kind code.
        const int kind = category->GetDBCode();
        if (!ElementTable(name) || kind < 0 || kind > 4)
            UnknownField(__LINE__);
        return {std::string(), AmountSql(term, "QNElement WHERE type = " + std::to_string(kind)),
                std::string(), false};
    }
    if (const char* table = ElementTable(name)) {
        const std::string column = CheckedColumn(field);
        const std::string v = value();
        return {std::string("imageId") + negation +
                    "IN (SELECT imageId FROM QNElement WHERE elementId IN (SELECT elementId FROM " +
                    table + " WHERE ",
                DatedOnly(term, column, column + " " + SubqueryOperatorSql(term, v)), "))",
                positive};
    }
    if (name == "Limit" || name == "Usage") {
        const std::string column = CheckedColumn(field);
        const std::string v = value();
        return {std::string("imageId") + negation + "IN (SELECT imageId FROM " +
                    (name == "Limit" ? "QNLimit" : "QNUsage") + " WHERE ",
                DatedOnly(term, column, column + " " + SubqueryOperatorSql(term, v)), ")",
                positive};
    }
    UnknownField(__LINE__);
}

// Alternatives on the same rows share one subquery: "imageId IN (... WHERE a) OR imageId IN
// (... WHERE b)" finds what "imageId IN (... WHERE a OR b)" finds. A negated subquery and the
// other forms stay as they are; a shared subquery takes the place of its first term.
std::vector<std::string> ShareSubqueries(const std::vector<TermSql>& terms)
{
    struct Entry {
        std::string sql;      // a term on its own
        const TermSql* first; // or the first term of a shared subquery
        std::vector<std::string> alternatives;
    };
    std::vector<Entry> entries;
    std::map<std::string, std::size_t> entryOf;
    for (const TermSql& t : terms) {
        if (!t.shareable) {
            entries.push_back({t.head + t.condition + t.tail, nullptr, {}});
            continue;
        }
        const auto [at, added] = entryOf.emplace(t.head + '\n' + t.tail, entries.size());
        if (added)
            entries.push_back({std::string(), &t, {}});
        entries[at->second].alternatives.push_back(t.condition);
    }
    std::vector<std::string> conditions;
    conditions.reserve(entries.size());
    for (Entry& e : entries) {
        if (!e.first)
            conditions.push_back(std::move(e.sql));
        else
            conditions.push_back(e.first->head +
                                 JoinConditions(e.alternatives, 0, e.alternatives.size(), " OR ") +
                                 e.first->tail);
    }
    return conditions;
}

} // namespace

SQLiteSearchEntity::SQLiteSearchEntity() = default;

SQLiteSearchEntity::~SQLiteSearchEntity() = default;

std::string SQLiteSearchEntity::QuoteForSql(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        out.push_back(c);
        if (c == '\'')
            out.push_back('\'');
    }
    return out;
}

std::string SQLiteSearchEntity::ValueToSqlText(const SearchTerm& term)
{
    const std::string type = term.GetValueType();
    std::string text;
    if (type == "Date") {
        text = DatabaseDateTime(term.GetDateTimeValue()).GetDatabaseDateText();
    } else if (type == "Time") {
        text = DatabaseDateTime(term.GetDateTimeValue()).GetDatabaseTimeText();
    } else if (type == "Enumeration" || type == "Country" || type == "Language" ||
               type == "Integer") {
        text = std::to_string(term.GetIntValue());
    } else if (type == "Real") {
        if (!std::isfinite(term.GetRealValue()))
            Refuse(__LINE__, "Invalid search value.");
        text = RealText(term.GetRealValue());
    } else if (type == "Boolean") {
        text = term.GetBoolValue() ? "Y" : "N";
    } else if (type == "Group" || type == "String") {
        text = term.GetStringValue();
    }
    return QuoteForSql(text);
}

std::string SQLiteSearchEntity::ConditionToSql(const SearchTerm& term)
{
    const TermSql sql = TranslateTerm(term);
    return sql.head + sql.condition + sql.tail;
}

std::string SQLiteSearchEntity::BuildSearchQuery() const
{
    const std::vector<SearchTerm> terms = GetTerms();
    const bool matchAll = GetMatchAll();
    std::vector<TermSql> translated;
    translated.reserve(terms.size());
    for (const SearchTerm& term : terms)
        translated.push_back(TranslateTerm(term));

    // Any of many terms (a simple search of many words) shares the subqueries: SQLite's time
    // grows with the square of the number of subqueries joined by OR.
    std::vector<std::string> conditions;
    if (!matchAll && translated.size() > kTermsPerChain)
        conditions = ShareSubqueries(translated);
    else
        for (const TermSql& t : translated)
            conditions.push_back(t.head + t.condition + t.tail);

    std::string sql = kBaseQuery;
    if (matchAll || conditions.size() == 1) {
        if (!conditions.empty())
            sql += " AND " + JoinConditions(conditions, 0, conditions.size(), " AND ");
    } else if (!conditions.empty()) {
        // Any of several terms: the alternatives stand in one pair of parentheses so that the
        // status restriction holds for each of them.
        sql += " AND (" + JoinConditions(conditions, 0, conditions.size(), " OR ") + ")";
    }
    sql += kOrdering;
    return sql;
}

std::vector<long> SQLiteSearchEntity::Run()
{
    std::string sql;
    {
        DatabaseLock lock;
        sql = BuildSearchQuery();
    }
    DebugOutput(sql + "\n");
    std::vector<long> ids;
    const auto onRow = [&ids](const SQLiteRow& row) { ids.push_back(row.Long(0)); };
    // A connection of the search's own: the catalogue's connection (and its mutex) stays free
    // for the window while the search runs.
    if (std::unique_ptr<SQLiteReaderConnection> reader = SQLiteReaderConnection::Open()) {
        struct StopWatch {
            StopWatch(SQLiteReaderConnection& r, const std::atomic<bool>* stop) : reader(r) { reader.SetStopFlag(stop); }
            ~StopWatch() { reader.SetStopFlag(nullptr); }
            SQLiteReaderConnection& reader;
        } watch(*reader, StopFlag());
        SQLiteStatement::RunTextOnOwn(reader->Handle(), QN_SQL_SITE(DatabaseCode::StatementFailed), sql, onRow);
        m_imageIds = std::move(ids);
        return m_imageIds;
    }
    DatabaseLock lock;
    // The stop flag watches this statement only.
    struct StopWatch {
        explicit StopWatch(const std::atomic<bool>* stop) : database(stop ? Database::Instance() : nullptr)
        {
            if (database)
                database->SetStopFlag(stop);
        }
        ~StopWatch()
        {
            if (database)
                database->SetStopFlag(nullptr);
        }
        Database* database;
    } watch(StopFlag());
    SQLiteStatement::RunText(QN_SQL_SITE(DatabaseCode::StatementFailed), sql, onRow);
    m_imageIds = std::move(ids);
    return m_imageIds;
}

} // namespace QN
