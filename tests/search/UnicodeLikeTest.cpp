#include "database/sqlite/SQLiteUnicodeLike.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdint>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

// An in-memory connection, with the Unicode LIKE or with SQLite's own.
class Connection {
public:
    explicit Connection(bool unicodeLike)
    {
        EXPECT_EQ(sqlite3_open(":memory:", &m_db), SQLITE_OK);
        if (unicodeLike) {
            EXPECT_EQ(SQLiteUnicodeLike::Register(m_db), SQLITE_OK);
        }
    }
    ~Connection() { sqlite3_close(m_db); }
    sqlite3* Handle() const { return m_db; }

    // The result of "text LIKE pattern [ESCAPE escape]": 0 or 1, nullopt for NULL; error holds
    // SQLite's message when the statement fails.
    std::optional<int> Like(const char* text, const char* pattern, const char* escape = nullptr,
                            bool withEscape = false, std::string* error = nullptr) const
    {
        const char* sql = withEscape || escape ? "SELECT ?1 LIKE ?2 ESCAPE ?3" : "SELECT ?1 LIKE ?2";
        sqlite3_stmt* stmt = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(m_db, sql, -1, &stmt, nullptr), SQLITE_OK) << sqlite3_errmsg(m_db);
        auto bind = [stmt](int i, const char* value) {
            if (value)
                sqlite3_bind_text(stmt, i, value, -1, SQLITE_TRANSIENT);
            else
                sqlite3_bind_null(stmt, i);
        };
        bind(1, text);
        bind(2, pattern);
        if (withEscape || escape)
            bind(3, escape);
        std::optional<int> result;
        const int rc = sqlite3_step(stmt);
        if (rc == SQLITE_ROW) {
            if (sqlite3_column_type(stmt, 0) != SQLITE_NULL)
                result = sqlite3_column_int(stmt, 0);
        } else if (error) {
            *error = sqlite3_errmsg(m_db);
        } else {
            ADD_FAILURE() << "LIKE failed: " << sqlite3_errmsg(m_db);
        }
        sqlite3_finalize(stmt);
        return result;
    }

private:
    sqlite3* m_db = nullptr;
};

TEST(UnicodeLike, FoldsTheCaseOfEveryLanguage)
{
    const Connection db(true);
    const struct {
        const char* text;
        const char* pattern;
        int expected;
    } cases[] = {
        {"Müller", "MÜLLER", 1},
        {"MÜLLER", "müller", 1},
        {"Herr Müller", "%üll%", 1},
        {"Müller", "Muller", 0}, // case, not accents
        {"ŁUKASZ", "łukasz", 1},
        {"ΣΊΣΥΦΟΣ", "σίσυφος", 1}, // the final sigma folds as any sigma
        {"ДОСТОЕВСКИЙ", "%евск%", 1},
        {"ǅemal", "ǆEMAL", 1}, // a title-case digraph
        {"ＡＢＣ", "ａｂｃ", 1},
        {"\u1E96", "H\u0331", 1}, // h with line below folds to h and the combining line
        {"Ärger", "ärger_", 0},
        // ß folds to "ss": a literal run covers whole characters, "_" takes one character.
        {"Straße", "STRASSE", 1},
        {"STRASSE", "straße", 1},
        {"Strasse", "STRAẞE", 1},
        {"Straße", "stra_e", 1},
        {"Straße", "stra__e", 0},
        {"Strasse", "stra__e", 1},
        {"Straße", "%ss%", 1},
        {"ß", "s%", 0},
        {"ß", "%s", 0},
        // Turkish dotted capital and dotless small i match a plain i, either way round and
        // composed from "I" and a combining dot too; "_" takes each as one character.
        {"izmir", "İZMİR", 1},
        {"İZMİR", "izmir", 1},
        {"İzmir", "%ZMİ%", 1},
        {"I\u0307ZMI\u0307R", "izmir", 1},
        {"Diyarbakır", "DIYARBAKIR", 1},
        {"DIYARBAKIR", "diyarbakır", 1},
        {"ılık", "ILIK", 1},
        {"İ", "_", 1},
        // "i" and a combining dot above (what lower-casing "İ" without the Turkish rules
        // gives) is the same i, found by every spelling and finding them.
        {"i\u0307zmir", "izmir", 1},
        {"i\u0307zmir", "İZMİR", 1},
        {"i\u0307zmir", "IZMIR", 1},
        {"i\u0307zmir", "i\u0307zmir", 1},
        {"i\u0307zmir", "%zmi%", 1},
        {"i\u0307zmir", "_zmir", 1},
        {"izmir", "i\u0307zmir", 1},
        {"İzmir", "i\u0307z%", 1},
        {"e\u0307", "e", 0}, // the dot over another letter stays
        {"İzmir", "Izmar", 0},
        // "_" is one character however many bytes it takes.
        {"日本", "__", 1},
        {"日本", "_", 0},
        {"😀x", "_X", 1},
        {"\xC3", "_", 1}, // a stray byte is a character of its own
        {"\xC3", "\xC3", 1},
        {"\xC3", "\xC4", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(db.Like(c.text, c.pattern), c.expected) << c.text << " LIKE " << c.pattern;

    // The statements' own form, NOT LIKE included.
    sqlite3_stmt* stmt = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db.Handle(),
                                 "SELECT 'Müller' LIKE '%ÜLL%', 'Müller' NOT LIKE 'MÜLLER', 12345 LIKE '12%'",
                                 -1, &stmt, nullptr),
              SQLITE_OK);
    ASSERT_EQ(sqlite3_step(stmt), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(stmt, 0), 1);
    EXPECT_EQ(sqlite3_column_int(stmt, 1), 0);
    EXPECT_EQ(sqlite3_column_int(stmt, 2), 1);
    sqlite3_finalize(stmt);
}

TEST(UnicodeLike, EscapeNullsAndErrors)
{
    const Connection db(true);
    const struct {
        const char* text;
        const char* pattern;
        const char* escape;
        int expected;
    } cases[] = {
        {"10%", "10!%", "!", 1},
        {"105", "10!%", "!", 0},
        {"a_b", "a!_b", "!", 1},
        {"axb", "a!_b", "!", 0},
        {"a!", "a!!", "!", 1},
        {"a", "a!", "!", 0},          // an escape with nothing after it matches nothing
        {"ü%", "üÜ%", "Ü", 1},        // a non-ASCII escape character, compared as written
        {"üx", "üÜ%", "Ü", 0},
        {"ÜX", "üÜX", "Ü", 1},        // what it escapes still ignores case
        {"a%b", "a%%b", "%", 1},      // the escape outranks the wildcard
        {"axb", "a%%b", "%", 0},
        {"axb", "a_b", "%", 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(db.Like(c.text, c.pattern, c.escape), c.expected)
            << c.text << " LIKE " << c.pattern << " ESCAPE " << c.escape;

    EXPECT_EQ(db.Like(nullptr, "a"), std::nullopt);
    EXPECT_EQ(db.Like("a", nullptr), std::nullopt);
    EXPECT_EQ(db.Like("a", "a", nullptr, true), std::nullopt);

    for (const char* escape : {"", "ab", "ÜÜ"}) {
        std::string error;
        EXPECT_EQ(db.Like("a", "a", escape, true, &error), std::nullopt);
        EXPECT_EQ(error, "ESCAPE expression must be a single character") << escape;
    }

    sqlite3_limit(db.Handle(), SQLITE_LIMIT_LIKE_PATTERN_LENGTH, 8);
    std::string error;
    EXPECT_EQ(db.Like("a", "%%%%%%%%a", nullptr, false, &error), std::nullopt);
    EXPECT_EQ(error, "LIKE or GLOB pattern too complex");
    EXPECT_EQ(db.Like("a", "%%%%%%%a"), 1);
}

// ASCII texts and patterns give what SQLite's own LIKE gives, escapes included: many small
// cases over a few letters in both cases and the wildcards.
TEST(UnicodeLike, AsciiAsSQLiteItself)
{
    const Connection unicode(true);
    const Connection builtin(false);
    std::uint32_t seed = 20240601;
    auto next = [&seed](std::uint32_t bound) {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) % bound;
    };
    const char alphabet[] = "aAbB%_!";
    auto word = [&](std::uint32_t longest) {
        std::string s;
        for (std::uint32_t i = next(longest + 1); i > 0; --i)
            s += alphabet[next(sizeof alphabet - 1)];
        return s;
    };
    int matched = 0;
    for (int i = 0; i < 4000; ++i) {
        const std::string text = word(8);
        const std::string pattern = word(6);
        const char* escape = i % 3 == 0 ? "!" : i % 3 == 1 ? "_" : nullptr;
        const std::optional<int> expected = builtin.Like(text.c_str(), pattern.c_str(), escape);
        ASSERT_EQ(unicode.Like(text.c_str(), pattern.c_str(), escape), expected)
            << "'" << text << "' LIKE '" << pattern << "'" << (escape ? " ESCAPE " : "")
            << (escape ? escape : "");
        matched += expected == 1;
    }
    EXPECT_GT(matched, 200); // the cases are not all mismatches
}

// "café" typed with a precomposed é finds "café" stored as e and a combining accent, and the
// other way round; so do the letters of "Ångström" in all their encodings, in either case.
TEST(UnicodeLike, CanonicallyEquivalentTextsAreEqual)
{
    const Connection db(true);
    const char* const composedCafe = "caf\u00E9";
    const char* const decomposedCafe = "cafe\u0301";
    const char* const composedAngstrom = "\u00C5ngstr\u00F6m";
    const char* const decomposedAngstrom = "A\u030Angstro\u0308m";
    const char* const angstromSign = "\u212Bngstr\u00F6m"; // U+212B, the Angstrom sign
    const struct {
        const char* text;
        const char* pattern;
        int expected;
    } cases[] = {
        {decomposedCafe, composedCafe, 1},
        {composedCafe, decomposedCafe, 1},
        {decomposedCafe, "CAF\u00C9", 1},
        {composedCafe, "CAFE\u0301", 1},
        {decomposedCafe, "%f\u00E9", 1},
        {composedCafe, "%fe\u0301%", 1},
        {decomposedCafe, "caf_", 1}, // "_" takes the accented letter however it is stored
        {composedCafe, "caf_", 1},
        {decomposedCafe, "cafe", 0}, // the accent still counts
        {decomposedCafe, "caf__", 0},
        {"Un caf\u00E9 cr\u00E8me", "%CAFE\u0301 CRE\u0300ME", 1},
        {decomposedAngstrom, composedAngstrom, 1},
        {composedAngstrom, decomposedAngstrom, 1},
        {angstromSign, decomposedAngstrom, 1},
        {decomposedAngstrom, "\u00E5NGSTR\u00D6M", 1},
        {"a\u030Angstro\u0308m", "%STR\u00D6%", 1},
        {composedAngstrom, "%o\u0308m", 1},
        {composedAngstrom, "Angstrom", 0},
        // Marks in a different but equivalent order; a stray byte ends a run of its own.
        {"a\u0323\u0302", "\u1EAD", 1},
        {"\xFF" "e\u0301", "\xFF\u00E9", 1},
        {"e\xFF\u0301", "\u00E9%", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(db.Like(c.text, c.pattern), c.expected) << c.text << " LIKE " << c.pattern;

    // An escaped character after a combining accent, and the escape form.
    EXPECT_EQ(db.Like("cafe\u0301%", "caf\u00E9!%", "!"), 1);

    // What is stored comes back as stored.
    sqlite3* h = db.Handle();
    ASSERT_EQ(sqlite3_exec(h, "CREATE TABLE t (x TEXT)", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_stmt* stmt = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(h, "INSERT INTO t VALUES (?1)", -1, &stmt, nullptr), SQLITE_OK);
    sqlite3_bind_text(stmt, 1, decomposedCafe, -1, SQLITE_STATIC);
    ASSERT_EQ(sqlite3_step(stmt), SQLITE_DONE);
    sqlite3_finalize(stmt);
    ASSERT_EQ(sqlite3_prepare_v2(h, "SELECT x FROM t WHERE x LIKE 'caf\u00E9'", -1, &stmt, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(stmt), SQLITE_ROW);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0))), decomposedCafe);
    sqlite3_finalize(stmt);
}

// A table of texts for the statement tests below: "name <i> Zoë" for i = 0 ... rows - 1.
void FillNames(sqlite3* db, int rows)
{
    ASSERT_EQ(sqlite3_exec(db, "CREATE TABLE t (x TEXT)", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_stmt* stmt = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "INSERT INTO t VALUES (?1)", -1, &stmt, nullptr), SQLITE_OK);
    for (int i = 0; i < rows; ++i) {
        const std::string text = "name " + std::to_string(i) + " Zo\u00EB";
        sqlite3_bind_text(stmt, 1, text.c_str(), -1, SQLITE_TRANSIENT);
        ASSERT_EQ(sqlite3_step(stmt), SQLITE_DONE);
        sqlite3_reset(stmt);
    }
    sqlite3_finalize(stmt);
}

long CountOf(sqlite3* db, const std::string& sql)
{
    sqlite3_stmt* stmt = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    long count = -1;
    if (sqlite3_step(stmt) == SQLITE_ROW)
        count = sqlite3_column_int64(stmt, 0);
    else
        ADD_FAILURE() << sqlite3_errmsg(db);
    sqlite3_finalize(stmt);
    return count;
}

// A statement of a few thousand patterns (a search of many words) compiles each once, not once
// per row, and folds the text of each row once, not once per pattern; the results stay right.
TEST(UnicodeLike, PatternsCompiledOnceTextsFoldedOnce)
{
    const Connection db(true);
    constexpr int kRows = 120;
    constexpr int kPatterns = 2000;
    FillNames(db.Handle(), kRows);
    // Patterns 1999 ... 0 as "%NAME <i> ZOË" (uppercase, a precomposed Ë): rows 0 ... 119 each
    // match exactly one, near the end, so that every pattern meets some row.
    // (In groups of 100: SQLite refuses an expression nested more than 1000 deep.)
    std::string sql = "SELECT count(*) FROM t WHERE x LIKE 'nothing'";
    for (int i = kPatterns - 1; i >= 0; --i) {
        const bool first = i % 100 == 99;
        sql += std::string(first ? " OR (" : " OR ") + "x LIKE '%NAME " + std::to_string(i) + " ZO\u00CB'";
        if (i % 100 == 0)
            sql += ")";
    }
    const unsigned long compiled = SQLiteUnicodeLike::CompiledPatterns();
    const unsigned long folded = SQLiteUnicodeLike::FoldedTexts();
    EXPECT_EQ(CountOf(db.Handle(), sql), kRows);
    EXPECT_EQ(SQLiteUnicodeLike::CompiledPatterns() - compiled, static_cast<unsigned long>(kPatterns + 1));
    EXPECT_EQ(SQLiteUnicodeLike::FoldedTexts() - folded, static_cast<unsigned long>(kRows));

    // Run again: the new statement compiles its own patterns and gives the same count.
    EXPECT_EQ(CountOf(db.Handle(), sql), kRows);
}

// A pattern that is not a constant (a bound parameter bound anew, a column of another table)
// is compiled for what it is at each call: a kept pattern never outlives its value.
TEST(UnicodeLike, ChangingPatternsAreCompiledAnew)
{
    const Connection db(true);
    FillNames(db.Handle(), 30);
    sqlite3* h = db.Handle();

    sqlite3_stmt* stmt = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(h, "SELECT count(*) FROM t WHERE x LIKE ?1", -1, &stmt, nullptr), SQLITE_OK);
    const struct {
        const char* pattern;
        long expected;
    } bindings[] = {{"name 1%", 11}, {"NAME 2_ zo\u00EB", 10}, {"%3 Zoe\u0308", 3}, {"name 1%", 11}, {"%", 30}};
    for (const auto& b : bindings) {
        sqlite3_bind_text(stmt, 1, b.pattern, -1, SQLITE_TRANSIENT);
        ASSERT_EQ(sqlite3_step(stmt), SQLITE_ROW);
        EXPECT_EQ(sqlite3_column_int64(stmt, 0), b.expected) << b.pattern;
        sqlite3_reset(stmt);
    }
    sqlite3_finalize(stmt);

    // One pattern per row of a second table: each row's text against each pattern.
    ASSERT_EQ(sqlite3_exec(h,
                           "CREATE TABLE p (pattern TEXT); "
                           "INSERT INTO p VALUES ('%1 zo\u00EB'), ('NAME 2%'), ('%9%'), ('x%'), ('%ZOE\u0308')",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    EXPECT_EQ(CountOf(h, "SELECT count(*) FROM t JOIN p ON t.x LIKE p.pattern"), 3 + 11 + 3 + 0 + 30);
    EXPECT_EQ(CountOf(h, "SELECT count(*) FROM p JOIN t ON t.x LIKE p.pattern"), 3 + 11 + 3 + 0 + 30);
}

// Statements of several threads, each on a connection of its own, prepared and finalized over
// and over (so that kept patterns are deleted on one thread while another matches): every
// count stays right.
TEST(UnicodeLike, ThreadsKeepTheirOwnPatterns)
{
    constexpr int kThreads = 4;
    constexpr int kRounds = 15;
    std::vector<long> wrong(kThreads, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t, &wrong] {
            sqlite3* db = nullptr;
            sqlite3_open(":memory:", &db);
            SQLiteUnicodeLike::Register(db);
            FillNames(db, 40);
            for (int round = 0; round < kRounds; ++round) {
                // Thread t, round r: the names ending in (t + r) % 10, in either case.
                const int digit = (t + round) % 10;
                std::string sql = "SELECT count(*) FROM t WHERE x LIKE 'none'";
                for (int i = 0; i < 50; ++i)
                    sql += " OR x LIKE '%" + std::string(i % 2 ? "Zo\u00CB" : "zoe\u0308") + "_' OR x LIKE '%" +
                           std::to_string(digit) + " ZO\u00CB'";
                sqlite3_stmt* stmt = nullptr;
                long count = -1;
                if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) == SQLITE_OK &&
                    sqlite3_step(stmt) == SQLITE_ROW)
                    count = sqlite3_column_int64(stmt, 0);
                sqlite3_finalize(stmt);
                wrong[t] += count != 4;
            }
            sqlite3_close(db);
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    for (int t = 0; t < kThreads; ++t)
        EXPECT_EQ(wrong[t], 0) << "thread " << t;
}

} // namespace
