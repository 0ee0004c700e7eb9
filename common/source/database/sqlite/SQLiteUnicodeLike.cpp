#include "database/sqlite/SQLiteUnicodeLike.h"

#include <sqlite3.h>
#include <unicode/uchar.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>

#include <cstring>
#include <exception>
#include <new>
#include <string>
#include <unordered_map>
#include <vector>

namespace QN {

namespace {

// A byte that starts no valid UTF-8 sequence stands for itself, as a value no character has.
constexpr char32_t kInvalidByteBase = 0x110000;
constexpr char32_t kNoEscape = 0xFFFFFFFF;

// Reads one character at s (not at its terminating zero) and moves s past it.
char32_t NextCharacter(const unsigned char*& s)
{
    const unsigned char lead = *s;
    if (lead < 0x80) {
        ++s;
        return lead;
    }
    int length;
    char32_t c;
    char32_t least;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        c = lead & 0x1F;
        least = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        c = lead & 0x0F;
        least = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        c = lead & 0x07;
        least = 0x10000;
    } else {
        ++s;
        return kInvalidByteBase + lead;
    }
    for (int i = 1; i < length; ++i) {
        const unsigned char next = s[i];
        if ((next & 0xC0) != 0x80) {
            ++s;
            return kInvalidByteBase + lead;
        }
        c = (c << 6) | (next & 0x3F);
    }
    if (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
        ++s;
        return kInvalidByteBase + lead;
    }
    s += length;
    return c;
}

// The full case folding of c by ICU (at most three characters); returns how many.
int FoldByIcu(char32_t c, char32_t* out)
{
    UChar source[2];
    int32_t sourceLength = 0;
    U16_APPEND_UNSAFE(source, sourceLength, c);
    UChar folded[8];
    UErrorCode error = U_ZERO_ERROR;
    const int32_t foldedLength =
        u_strFoldCase(folded, 8, source, sourceLength, U_FOLD_CASE_DEFAULT, &error);
    if (U_FAILURE(error) || foldedLength <= 0 || foldedLength > 8) {
        out[0] = c;
        return 1;
    }
    int count = 0;
    for (int32_t i = 0; i < foldedLength && count < 3;) {
        UChar32 unit;
        U16_NEXT(folded, i, foldedLength, unit);
        out[count++] = static_cast<char32_t>(unit);
    }
    return count;
}

// The foldings of the first 2,048 characters (Latin, Greek, Cyrillic, Armenian, Hebrew,
// Arabic), made once: asking ICU for each character of each row costs more than the match.
struct SmallFolding {
    unsigned char count;
    char32_t units[3];
};

const SmallFolding* SmallFoldings()
{
    static const std::vector<SmallFolding> table = [] {
        std::vector<SmallFolding> t(0x800);
        for (char32_t c = 0; c < 0x800; ++c) {
            if (c < 0x80) {
                t[c].count = 1;
                t[c].units[0] = (c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : c;
            } else {
                t[c].count = static_cast<unsigned char>(FoldByIcu(c, t[c].units));
            }
        }
        return t;
    }();
    return table.data();
}

// Writes the full case folding of c (at most three characters) and returns how many.
int Fold(char32_t c, char32_t* out)
{
    if (c < 0x800) {
        static const SmallFolding* const small = SmallFoldings();
        const SmallFolding& f = small[c];
        for (int i = 0; i < f.count; ++i)
            out[i] = f.units[i];
        return f.count;
    }
    // A character that no case mapping changes does not change when folded either (the
    // property "changes when case folded" misses a few whose folding is their decomposition).
    if (c >= kInvalidByteBase ||
        !u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_CHANGES_WHEN_CASEMAPPED)) {
        out[0] = c;
        return 1;
    }
    return FoldByIcu(c, out);
}

struct Token {
    enum Kind { Literal, One, Any } kind;
    std::size_t begin;  // Literal: first folded character in the pattern's units
    std::size_t length; // Literal: number of folded characters
};

// A pattern split into literal runs (folded) and wildcards.
struct CompiledPattern {
    std::string pattern;
    char32_t escape = kNoEscape;
    bool never = false; // ends in the escape character alone: matches nothing
    std::vector<char32_t> units;
    std::vector<Token> tokens;
};

void Compile(const unsigned char* pattern, char32_t escape, CompiledPattern& out)
{
    out.pattern.assign(reinterpret_cast<const char*>(pattern));
    out.escape = escape;
    char32_t folded[3];
    auto literal = [&out, &folded](char32_t c) {
        if (out.tokens.empty() || out.tokens.back().kind != Token::Literal)
            out.tokens.push_back({Token::Literal, out.units.size(), 0});
        const int n = Fold(c, folded);
        out.units.insert(out.units.end(), folded, folded + n);
        out.tokens.back().length += static_cast<std::size_t>(n);
    };
    const unsigned char* s = pattern;
    while (*s) {
        const char32_t c = NextCharacter(s);
        // The escape character outranks the wildcards, as in SQLite.
        if (escape != kNoEscape && c == escape) {
            if (!*s) {
                out.never = true;
                return;
            }
            literal(NextCharacter(s));
        } else if (c == '%') {
            if (out.tokens.empty() || out.tokens.back().kind != Token::Any)
                out.tokens.push_back({Token::Any, 0, 0});
        } else if (c == '_') {
            out.tokens.push_back({Token::One, 0, 0});
        } else {
            literal(c);
        }
    }
}

// A text of ASCII characters only, read in place: every byte is a character, folded as read.
class AsciiText {
public:
    AsciiText(const unsigned char* text, std::size_t length) : m_text(text), m_length(length) {}
    std::size_t Size() const { return m_length; }
    char32_t Unit(std::size_t at) const { return Lower(m_text[at]); }
    std::size_t Next(std::size_t at) const { return at + 1; }
    bool LiteralAt(std::size_t at, const char32_t* literal, std::size_t length) const
    {
        if (at + length > m_length)
            return false;
        for (std::size_t i = 0; i < length; ++i)
            if (Lower(m_text[at + i]) != literal[i])
                return false;
        return true;
    }

private:
    static char32_t Lower(unsigned char b) { return (b >= 'A' && b <= 'Z') ? b + ('a' - 'A') : b; }
    const unsigned char* m_text;
    std::size_t m_length;
};

// Any other text, folded beforehand, with a mark on each folded character that begins a text
// character; one buffer per thread, reused from row to row.
class FoldedText {
public:
    void Fold(const unsigned char* text)
    {
        m_units.clear();
        m_starts.clear();
        char32_t folded[3];
        const unsigned char* s = text;
        while (*s) {
            if (*s < 0x80) {
                const unsigned char b = *s++;
                m_units.push_back((b >= 'A' && b <= 'Z') ? b + ('a' - 'A') : b);
                m_starts.push_back(1);
                continue;
            }
            const int n = QN::Fold(NextCharacter(s), folded);
            for (int i = 0; i < n; ++i) {
                m_units.push_back(folded[i]);
                m_starts.push_back(i == 0 ? 1 : 0);
            }
        }
        m_starts.push_back(1); // the end
    }
    std::size_t Size() const { return m_units.size(); }
    char32_t Unit(std::size_t at) const { return m_units[at]; }
    std::size_t Next(std::size_t at) const
    {
        do
            ++at;
        while (!m_starts[at]);
        return at;
    }
    // A literal run covers whole text characters only.
    bool LiteralAt(std::size_t at, const char32_t* literal, std::size_t length) const
    {
        return at + length <= m_units.size() && m_starts[at + length] &&
               std::memcmp(m_units.data() + at, literal, length * sizeof(char32_t)) == 0;
    }

private:
    std::vector<char32_t> m_units;
    std::vector<unsigned char> m_starts;
};

// Each stretch of pattern between two "%" matches at a given place in one way only, and a later
// place never ends earlier, so the leftmost match of each stretch is the one to keep: on a
// mismatch only the last "%" takes one more character.
template <class Text>
bool Matches(const CompiledPattern& pattern, const Text& text)
{
    const std::vector<Token>& tokens = pattern.tokens;
    const char32_t* units = pattern.units.data();
    const std::size_t n = text.Size();
    const std::size_t count = tokens.size();

    std::size_t p = 0, at = 0;
    std::size_t starToken = count, starAt = 0; // count: no "%" seen yet
    for (;;) {
        if (p < count) {
            const Token& token = tokens[p];
            if (token.kind == Token::Any) {
                if (p + 1 == count)
                    return true;
                starToken = p;
                starAt = at;
                ++p;
                continue;
            }
            if (token.kind == Token::One) {
                if (at < n) {
                    at = text.Next(at);
                    ++p;
                    continue;
                }
            } else if (text.LiteralAt(at, units + token.begin, token.length)) {
                at += token.length;
                ++p;
                continue;
            }
        } else if (at == n) {
            return true;
        }
        // Mismatch: the last "%" takes one more character, or more up to where the literal run
        // after it can begin.
        if (starToken == count || starAt >= n)
            return false;
        starAt = text.Next(starAt);
        const Token& after = tokens[starToken + 1];
        if (after.kind == Token::Literal) {
            const char32_t first = units[after.begin];
            while (starAt < n && text.Unit(starAt) != first)
                starAt = text.Next(starAt);
            if (starAt >= n)
                return false;
        }
        at = starAt;
        p = starToken + 1;
    }
}

// The compiled patterns of this thread. A statement calls LIKE with the same few patterns row
// after row (a search of many words with over a thousand), each in a place of its own: looked
// up by that place, checked by the text. (SQLite's own store for such data is searched entry
// after entry, which costs more than the match once there are many.)
const CompiledPattern& CompiledFor(const unsigned char* pattern, char32_t escape)
{
    constexpr std::size_t kMostPatterns = 4096;
    thread_local std::unordered_map<const unsigned char*, CompiledPattern> patterns;
    thread_local const unsigned char* lastPlace = nullptr;
    thread_local CompiledPattern* last = nullptr;
    auto same = [pattern, escape](const CompiledPattern& p) {
        return p.escape == escape &&
               std::strcmp(p.pattern.c_str(), reinterpret_cast<const char*>(pattern)) == 0;
    };
    if (last && lastPlace == pattern && same(*last))
        return *last;
    auto found = patterns.find(pattern);
    if (found == patterns.end() || !same(found->second)) {
        CompiledPattern compiled;
        Compile(pattern, escape, compiled);
        last = nullptr;
        if (found == patterns.end()) {
            if (patterns.size() >= kMostPatterns)
                patterns.clear();
            found = patterns.emplace(pattern, std::move(compiled)).first;
        } else {
            found->second = std::move(compiled);
        }
    }
    lastPlace = pattern;
    last = &found->second;
    return *last;
}

void Like(sqlite3_context* context, int argc, sqlite3_value** argv)
{
    try {
        const unsigned char* pattern = sqlite3_value_text(argv[0]);
        const unsigned char* text = sqlite3_value_text(argv[1]);
        if (!pattern || !text)
            return;
        sqlite3* db = sqlite3_context_db_handle(context);
        if (sqlite3_value_bytes(argv[0]) > sqlite3_limit(db, SQLITE_LIMIT_LIKE_PATTERN_LENGTH, -1)) {
            sqlite3_result_error(context, "LIKE or GLOB pattern too complex", -1);
            return;
        }
        char32_t escape = kNoEscape;
        if (argc == 3) {
            const unsigned char* e = sqlite3_value_text(argv[2]);
            if (!e)
                return;
            const unsigned char* s = e;
            if (*s)
                escape = NextCharacter(s);
            if (!*e || *s) {
                sqlite3_result_error(context, "ESCAPE expression must be a single character", -1);
                return;
            }
        }

        const CompiledPattern& compiled = CompiledFor(pattern, escape);
        bool result = false;
        if (!compiled.never) {
            std::size_t length = 0;
            bool ascii = true;
            for (const unsigned char* s = text; *s; ++s, ++length)
                ascii = ascii && *s < 0x80;
            if (ascii) {
                result = Matches(compiled, AsciiText(text, length));
            } else {
                thread_local FoldedText folded;
                folded.Fold(text);
                result = Matches(compiled, folded);
            }
        }
        sqlite3_result_int(context, result ? 1 : 0);
    } catch (const std::bad_alloc&) {
        sqlite3_result_error_nomem(context);
    } catch (const std::exception& e) {
        sqlite3_result_error(context, e.what(), -1);
    }
}

} // namespace

int SQLiteUnicodeLike::Register(sqlite3* connection)
{
    const int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS;
    int rc = sqlite3_create_function_v2(connection, "like", 2, flags, nullptr, Like, nullptr,
                                        nullptr, nullptr);
    if (rc == SQLITE_OK)
        rc = sqlite3_create_function_v2(connection, "like", 3, flags, nullptr, Like, nullptr,
                                        nullptr, nullptr);
    return rc;
}

} // namespace QN
