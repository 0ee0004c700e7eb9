#ifndef QN_DATABASE_SQLITE_SQLITEROW_H
#define QN_DATABASE_SQLITE_SQLITEROW_H

#include "database/DatabaseDateTime.h"

#include <string>

namespace QN {

// One result row as the row callback sees it: every value is a text. The typed reads use the
// column conversions (ColumnText.h) and throw "bad cast" on a text that does not convert. A
// NULL value (a SUM over no rows; the catalogue itself holds none) reads as 0, "", false or
// the default DatabaseDateTime.
class SQLiteRow {
public:
    SQLiteRow(int count, char** values, char** names);

    int Size() const { return m_count; }
    bool IsNull(int column) const;
    std::string Name(int column) const;

    std::string Text(int column) const;
    long Long(int column) const;
    int Int(int column) const;
    short Short(int column) const;
    unsigned Unsigned(int column) const;
    double Double(int column) const;
    bool Flag(int column) const;
    // A date column into a default DatabaseDateTime (its time parts stay 99).
    DatabaseDateTime Date(int column) const;
    // A date and a time column into one DatabaseDateTime.
    DatabaseDateTime DateAndTime(int dateColumn, int timeColumn) const;

private:
    const char* Value(int column) const;

    int m_count;
    char** m_values;
    char** m_names;
};

} // namespace QN

using QN::SQLiteRow;

#endif
