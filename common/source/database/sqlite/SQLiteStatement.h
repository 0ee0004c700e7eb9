#ifndef QN_DATABASE_SQLITE_SQLITESTATEMENT_H
#define QN_DATABASE_SQLITE_SQLITESTATEMENT_H

#include "database/sqlite/SQLiteRow.h"

#include <functional>
#include <initializer_list>
#include <string>
#include <type_traits>

struct sqlite3;

namespace QN {

// Where a statement runs from: the code its failure carries, and the throw site.
struct SQLiteSite {
    int code;
    const char* file; // __FILE__; the exception names it project-relative without extension
    int line;
};

#define QN_SQL_SITE(code) (::QN::SQLiteSite{(code), __FILE__, __LINE__})

// The one way the database layer runs SQL. Every call holds the database mutex (row callbacks
// included) and works on the connection that is current at that moment, so entities keep no
// handle and survive a backup's close and re-open. A failing statement throws
// QNDatabaseException with the site's code, file and line and SQLite's error text. An
// exception thrown by a row callback (a "bad cast" conversion) stops the statement; it
// reaches the caller after SQLite has returned, never through the library.
//
// Formats are those of sqlite3_mprintf with every argument inside single quotes: "%d" int,
// "%ld" long (ids), "%u" unsigned, "%f" double, "%q" text (std::string or const char*, single
// quotes doubled). The conversions are checked against the argument types before anything
// runs; a mismatch is a QNDatabaseException with the site's code. A statement without
// arguments runs as written.
class SQLiteStatement {
public:
    using RowCallback = std::function<void(const SQLiteRow&)>;

    // A statement whose rows, if any, are ignored.
    template <typename... Args>
    static void Run(const SQLiteSite& site, const char* format, const Args&... args)
    {
        Execute(site, nullptr, Format(site, format, args...), RowCallback());
    }

    // A statement whose result rows go to onRow, one call per row.
    template <typename... Args>
    static void Query(const SQLiteSite& site, const RowCallback& onRow, const char* format,
                      const Args&... args)
    {
        Execute(site, nullptr, Format(site, format, args...), onRow);
    }

    // A statement built elsewhere (the search translation), run as it stands.
    static void RunText(const SQLiteSite& site, const std::string& sql,
                        const RowCallback& onRow = RowCallback());

    // The same on a given connection (the database object's own checks).
    static void RunTextOn(sqlite3* connection, const SQLiteSite& site, const std::string& sql,
                          const RowCallback& onRow = RowCallback());

    // The same on a connection of the caller's own that no other thread uses (a search's
    // reader beside the catalogue's connection): the database mutex is not taken.
    static void RunTextOnOwn(sqlite3* connection, const SQLiteSite& site, const std::string& sql,
                             const RowCallback& onRow = RowCallback());

    // The row id of the last insert on the current connection.
    static long LastInsertRowId();

    // The formatted statement text (also for statements that are only logged).
    template <typename... Args>
    static std::string Format(const SQLiteSite& site, const char* format, const Args&... args)
    {
        if constexpr (sizeof...(Args) == 0) {
            return format;
        } else {
            static_assert((IsArgument<Args>() && ...),
                          "statement arguments are int, long, unsigned, double or text");
            CheckFormat(site, format, {KindOf<Args>()...});
            return FormatVarArgs(site, format, Pass(args)...);
        }
    }

private:
    enum class Kind { Int, Long, Unsigned, Double, Text };

    template <typename T> static constexpr bool IsArgument()
    {
        return std::is_same_v<T, int> || std::is_same_v<T, short> || std::is_same_v<T, long> ||
               std::is_same_v<T, unsigned> || std::is_same_v<T, double> ||
               std::is_same_v<T, std::string> || std::is_same_v<std::decay_t<T>, const char*> ||
               std::is_same_v<std::decay_t<T>, char*>;
    }
    template <typename T> static constexpr Kind KindOf()
    {
        if constexpr (std::is_same_v<T, int> || std::is_same_v<T, short>)
            return Kind::Int;
        else if constexpr (std::is_same_v<T, long>)
            return Kind::Long;
        else if constexpr (std::is_same_v<T, unsigned>)
            return Kind::Unsigned;
        else if constexpr (std::is_same_v<T, double>)
            return Kind::Double;
        else
            return Kind::Text;
    }
    template <typename T> static auto Pass(const T& v)
    {
        if constexpr (std::is_same_v<T, std::string>)
            return v.c_str();
        else if constexpr (std::is_same_v<T, short>)
            return static_cast<int>(v);
        else
            return v;
    }

    static void CheckFormat(const SQLiteSite& site, const char* format,
                            std::initializer_list<Kind> kinds);
    static std::string FormatVarArgs(const SQLiteSite& site, const char* format, ...);
    static void Execute(const SQLiteSite& site, sqlite3* connection, const std::string& sql,
                        const RowCallback& onRow);
};

} // namespace QN

using QN::SQLiteSite;
using QN::SQLiteStatement;

#endif
