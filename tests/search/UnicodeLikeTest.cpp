#include "database/sqlite/SQLiteUnicodeLike.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdint>
#include <optional>
#include <string>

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

} // namespace
