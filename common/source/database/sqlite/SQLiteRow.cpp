/*
 * Gives typed access to one result row whose values arrive as C strings. The typed reads fetch
 * their text through Value, which checks the column number, so a wrong column throws while an SQL
 * NULL yields a default. The row borrows its arrays: RunStatements refills them for the next row,
 * so a row must not be kept beyond its callback.
 */
#include "database/sqlite/SQLiteRow.h"

#include "database/ColumnText.h"
#include "database/QNDatabaseException.h"

namespace QN {

SQLiteRow::SQLiteRow(int count, char** values, char** names)
    : m_count(count), m_values(values), m_names(names)
{
}

const char* SQLiteRow::Value(int column) const
{
    // With three columns, 0 to 2 pass, while 3 or -1 throws.
    if (column < 0 || column >= m_count)
        QN_THROW_DB(DatabaseCode::StatementFailed,
                    "Row has no column " + std::to_string(column));
    return m_values ? m_values[column] : nullptr;
}

bool SQLiteRow::IsNull(int column) const { return Value(column) == nullptr; }

std::string SQLiteRow::Name(int column) const
{
    // Called only for its range check, before m_names is indexed.
    Value(column);
    return m_names && m_names[column] ? m_names[column] : "";
}

std::string SQLiteRow::Text(int column) const
{
    const char* v = Value(column);
    return v ? v : "";
}

long SQLiteRow::Long(int column) const
{
    const char* v = Value(column);
    return v ? TextToLong(v) : 0;
}

int SQLiteRow::Int(int column) const
{
    const char* v = Value(column);
    return v ? TextToInt(v) : 0;
}

short SQLiteRow::Short(int column) const
{
    const char* v = Value(column);
    return v ? TextToShort(v) : 0;
}

unsigned SQLiteRow::Unsigned(int column) const
{
    const char* v = Value(column);
    return v ? TextToUnsigned(v) : 0;
}

// RunStatements writes a real with 17 significant digits, so 0.1 arrives here as
// 0.10000000000000001.
double SQLiteRow::Double(int column) const
{
    const char* v = Value(column);
    return v ? TextToDouble(v) : 0.0;
}

bool SQLiteRow::Flag(int column) const
{
    const char* v = Value(column);
    return v && YesNoToBool(v);
}

DatabaseDateTime SQLiteRow::Date(int column) const
{
    DatabaseDateTime value;
    if (const char* v = Value(column))
        value.SetDateFromFixedText(v);
    return value;
}

DatabaseDateTime SQLiteRow::DateAndTime(int dateColumn, int timeColumn) const
{
    DatabaseDateTime value = Date(dateColumn);
    // Applied on top of the value from Date; a NULL time leaves that value as it is.
    if (const char* v = Value(timeColumn))
        value.SetTimeFromFixedText(v);
    return value;
}

} // namespace QN
