#ifndef QN_DATABASE_SQLITE_SQLITESEARCHENTITY_H
#define QN_DATABASE_SQLITE_SQLITESEARCHENTITY_H

#include "database/SearchEntity.h"

#include <string>
#include <vector>

namespace QN {

// Turns a search into one SELECT over the catalogue and runs it. A term on a column of the
// picture row compares that column; a term on linked records (groups, authors, distributors,
// elements, limits, usages) tests the picture's id against a subquery; a term on a field whose
// key ends in "Amount" counts the picture's linked rows, pictures without any counting as 0.
//
// Before anything runs, the translation refuses (QNDatabaseException 17): a category that no
// rule handles or a missing definition ("Unknown search field."), a condition outside 0-11 or
// one that a count cannot take ("Invalid search condition."), a DBColumn that is not a plain
// column name ("Invalid search column."), and for the ordering conditions 4-7 a value that is
// not a number of the term's value type, or a real that is not finite ("Invalid search
// value."). Every text value is quoted, single quotes doubled.
//
// SQLite refuses expressions nested more than 1000 deep: up to 100 terms are joined in one
// chain, more as parenthesised groups of groups. Any of more than 100 terms (a simple search of
// many words) also shares one subquery among the alternatives that differ only in its
// innermost comparison. Both mean what the plain chain means.
class SQLiteSearchEntity : public SearchEntity {
public:
    SQLiteSearchEntity();
    ~SQLiteSearchEntity() override;

    // Builds the statement (sent to the debug output), runs it through a read-only connection
    // of its own (SQLiteReaderConnection; without one under the database mutex on the
    // catalogue's connection) and returns the ids in its order. A refused term (17) or a failing statement (16, a stop
    // through the stop flag included) leaves the previous result as it was.
    std::vector<long> Run() override;

    // The statement for the current match-all flag and terms.
    std::string BuildSearchQuery() const;

    // The SQL of one term (no leading or trailing blank).
    static std::string ConditionToSql(const SearchTerm& term);
    // The value of the term as its column stores it, single quotes doubled.
    static std::string ValueToSqlText(const SearchTerm& term);
    // Doubles every single quote.
    static std::string QuoteForSql(const std::string& text);

private:
    std::vector<long> m_imageIds;
};

} // namespace QN

using QN::SQLiteSearchEntity;

#endif
