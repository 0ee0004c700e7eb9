#include "database/sqlite/SQLiteUnicodeLike.h"

#include <sqlite3.h>
#include <unicode/uchar.h>
#include <unicode/unorm2.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <exception>
#include <memory>
#include <new>
#include <string>
#include <vector>

namespace QN {

namespace {

// A byte that starts no valid UTF-8 sequence stands for itself, as a value no character has.
constexpr char32_t kInvalidByteBase = 0x110000;
constexpr char32_t kNoEscape = 0xFFFFFFFF;

std::atomic<unsigned long> g_compiled{0};
std::atomic<unsigned long> g_folded{0};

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
            } else if (c == 0x130 || c == 0x131) {
                // Turkish capital dotted I and small dotless i: ICU's default folding makes
                // "i" with a combining dot of the one and keeps the other, so "İZMİR" would find
                // none of "izmir". Both match as a plain "i".
                t[c].count = 1;
                t[c].units[0] = 'i';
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

// Puts the characters into their canonical composition (NFC: "e" and a combining acute accent
// become one "é"), so that texts that differ only in how their accents are encoded fold alike
// and "_" takes an accented letter however it is stored. Values that stand for bytes that are
// not UTF-8 split the text into parts composed on their own. Below U+0300 every character is
// composed already and none combines with what precedes it.
void Compose(std::vector<char32_t>& characters)
{
    bool needed = false;
    for (char32_t c : characters)
        if (c >= 0x300 && c < kInvalidByteBase) {
            needed = true;
            break;
        }
    if (!needed)
        return;
    UErrorCode error = U_ZERO_ERROR;
    const UNormalizer2* nfc = unorm2_getNFCInstance(&error);
    if (U_FAILURE(error))
        return;
    thread_local std::vector<UChar> source;
    thread_local std::vector<UChar> composed;
    std::vector<char32_t> out;
    out.reserve(characters.size());
    std::size_t i = 0;
    while (i < characters.size()) {
        if (characters[i] >= kInvalidByteBase) {
            out.push_back(characters[i++]);
            continue;
        }
        source.clear();
        for (; i < characters.size() && characters[i] < kInvalidByteBase; ++i) {
            const UChar32 c = static_cast<UChar32>(characters[i]);
            if (U_IS_BMP(c)) {
                source.push_back(static_cast<UChar>(c));
            } else {
                source.push_back(U16_LEAD(c));
                source.push_back(U16_TRAIL(c));
            }
        }
        const int32_t length = static_cast<int32_t>(source.size());
        error = U_ZERO_ERROR;
        int32_t composedLength = 0;
        const bool already = unorm2_isNormalized(nfc, source.data(), length, &error) && U_SUCCESS(error);
        const UChar* from = source.data();
        if (already) {
            composedLength = length;
        } else {
            composed.resize(static_cast<std::size_t>(length) * 3 + 8);
            error = U_ZERO_ERROR;
            composedLength = unorm2_normalize(nfc, source.data(), length, composed.data(),
                                              static_cast<int32_t>(composed.size()), &error);
            if (error == U_BUFFER_OVERFLOW_ERROR) {
                composed.resize(static_cast<std::size_t>(composedLength));
                error = U_ZERO_ERROR;
                composedLength = unorm2_normalize(nfc, source.data(), length, composed.data(),
                                                  static_cast<int32_t>(composed.size()), &error);
            }
            if (U_FAILURE(error)) {
                composedLength = length; // keep the characters as they came
            } else {
                from = composed.data();
            }
        }
        for (int32_t k = 0; k < composedLength;) {
            UChar32 c;
            U16_NEXT(from, k, composedLength, c);
            out.push_back(static_cast<char32_t>(c));
        }
    }
    characters.swap(out);
}

// "i" followed by a combining dot above is what lower-casing "İ" without the Turkish rules
// gives; "İ" itself matches as a plain "i", so the dot after an i goes and the pair is "i" too.
void DropDotAfterI(std::vector<char32_t>& characters)
{
    constexpr char32_t DotAbove = 0x307;
    if (std::find(characters.begin(), characters.end(), DotAbove) == characters.end())
        return;
    std::vector<char32_t> out;
    out.reserve(characters.size());
    for (char32_t c : characters) {
        if (c == DotAbove && !out.empty() &&
            (out.back() == 'i' || out.back() == 'I' || out.back() == 0x130 || out.back() == 0x131))
            continue;
        out.push_back(c);
    }
    characters.swap(out);
}

struct Token {
    enum Kind { Literal, One, Any } kind;
    std::size_t begin;  // Literal: first folded character in the pattern's units
    std::size_t length; // Literal: number of folded characters
};

// A pattern split into literal runs (composed, then folded) and wildcards.
struct CompiledPattern {
    char32_t escape = kNoEscape;
    bool never = false; // ends in the escape character alone: matches nothing
    std::vector<char32_t> units;
    std::vector<Token> tokens;
};

void Compile(const unsigned char* pattern, char32_t escape, CompiledPattern& out)
{
    out.escape = escape;
    std::vector<char32_t> run; // the literal characters since the last wildcard
    auto endRun = [&out, &run]() {
        if (run.empty())
            return;
        Compose(run);
        DropDotAfterI(run);
        Token token{Token::Literal, out.units.size(), 0};
        char32_t folded[3];
        for (char32_t c : run) {
            const int n = Fold(c, folded);
            out.units.insert(out.units.end(), folded, folded + n);
            token.length += static_cast<std::size_t>(n);
        }
        out.tokens.push_back(token);
        run.clear();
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
            run.push_back(NextCharacter(s));
        } else if (c == '%') {
            endRun();
            if (out.tokens.empty() || out.tokens.back().kind != Token::Any)
                out.tokens.push_back({Token::Any, 0, 0});
        } else if (c == '_') {
            endRun();
            out.tokens.push_back({Token::One, 0, 0});
        } else {
            run.push_back(c);
        }
    }
    endRun();
}

// A text of ASCII characters only, read in place: every byte is a character, folded as read.
class AsciiText {
public:
    AsciiText(const unsigned char* text, std::size_t length) : m_text(text), m_length(length) {}
    std::size_t Size() const { return m_length; }
    char32_t Unit(std::size_t at) const { return Lower(m_text[at]); }
    std::size_t Next(std::size_t at) const { return at + 1; }
    // The first character from at on whose folded form begins with unit, or Size().
    std::size_t Find(std::size_t at, char32_t unit) const
    {
        while (at < m_length && Lower(m_text[at]) != unit)
            ++at;
        return at;
    }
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

// Any other text, composed and folded beforehand, with a mark on each folded character that
// begins a text character.
class FoldedText {
public:
    void Fold(const unsigned char* text, std::size_t length)
    {
        m_characters.clear();
        const unsigned char* s = text;
        const unsigned char* const end = text + length;
        while (s < end)
            m_characters.push_back(NextCharacter(s));
        Compose(m_characters);
        DropDotAfterI(m_characters);
        m_units.clear();
        m_starts.clear();
        char32_t folded[3];
        for (char32_t c : m_characters) {
            const int n = QN::Fold(c, folded);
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
    // The first character from at on (at begins one) whose folded form begins with unit, or
    // Size().
    std::size_t Find(std::size_t at, char32_t unit) const
    {
        const std::size_t n = m_units.size();
        while (at < n && (m_units[at] != unit || !m_starts[at]))
            ++at;
        return at;
    }
    // A literal run covers whole text characters only.
    bool LiteralAt(std::size_t at, const char32_t* literal, std::size_t length) const
    {
        if (at + length > m_units.size() || !m_starts[at + length])
            return false;
        const char32_t* units = m_units.data() + at;
        for (std::size_t i = 0; i < length; ++i)
            if (units[i] != literal[i])
                return false;
        return true;
    }

private:
    std::vector<char32_t> m_characters;
    std::vector<char32_t> m_units;
    std::vector<unsigned char> m_starts;
};

// The last few texts that were folded on this thread, by their bytes: a statement compares
// the text of a row with every pattern in turn (and a subquery of several columns alternates
// among them), so each is folded once per row, not once per pattern.
const FoldedText& FoldedFor(const unsigned char* text, std::size_t length)
{
    struct Entry {
        std::string bytes;
        FoldedText folded;
        bool used = false;
    };
    constexpr std::size_t kEntries = 4;
    thread_local std::array<Entry, kEntries> entries;
    thread_local std::size_t next = 0;
    for (Entry& e : entries)
        if (e.used && e.bytes.size() == length && std::memcmp(e.bytes.data(), text, length) == 0)
            return e.folded;
    Entry& e = entries[next];
    next = (next + 1) % kEntries;
    e.used = false;
    e.bytes.assign(reinterpret_cast<const char*>(text), length);
    e.folded.Fold(text, length);
    e.used = true;
    g_folded.fetch_add(1, std::memory_order_relaxed);
    return e.folded;
}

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
            starAt = text.Find(starAt, units[after.begin]);
            if (starAt >= n)
                return false;
        }
        at = starAt;
        p = starToken + 1;
    }
}

// Rises whenever SQLite deletes a kept pattern (a statement reset or finalized, an argument
// that changed), on whatever thread: a thread's look-up table below is good only while it
// stays the same.
std::atomic<unsigned long> g_patternsDeleted{0};

// Whether no byte has its top bit set, eight at a time.
bool IsAscii(const unsigned char* text, std::size_t length)
{
    std::uint64_t bits = 0;
    std::size_t i = 0;
    for (; i + 8 <= length; i += 8) {
        std::uint64_t word;
        std::memcpy(&word, text + i, 8);
        bits |= word;
    }
    for (; i < length; ++i)
        bits |= text[i];
    return (bits & 0x8080808080808080ull) == 0;
}

void DeletePattern(void* pattern)
{
    g_patternsDeleted.fetch_add(1, std::memory_order_release);
    delete static_cast<CompiledPattern*>(pattern);
}

// SQLite finds a function's auxiliary data by walking every entry of the statement, which
// costs more than the match once a statement has a few hundred patterns (a simple search of
// 150 words has 450 in one subquery). So each thread keeps a table from the pattern's text
// (its address: a constant's text lives in the statement) to the pattern SQLite keeps, emptied
// when any kept pattern is deleted; a pattern not in it is looked up in SQLite's store.
class PatternTable {
public:
    CompiledPattern* Find(const unsigned char* text)
    {
        Refresh();
        if (m_slots.empty())
            return nullptr;
        for (std::size_t i = Home(text);; i = (i + 1) & (m_slots.size() - 1)) {
            const Slot& slot = m_slots[i];
            if (slot.text == text)
                return slot.pattern;
            if (!slot.text)
                return nullptr;
        }
    }
    // The epoch is the one read before the pattern was handed to SQLite, which may delete it
    // at once: then the entry is never used.
    void Add(const unsigned char* text, CompiledPattern* pattern, unsigned long epoch)
    {
        Refresh();
        if (epoch != m_epoch)
            return;
        if ((m_used + 1) * 2 > m_slots.size())
            Grow();
        Place(text, pattern);
    }
    static unsigned long Epoch() { return g_patternsDeleted.load(std::memory_order_acquire); }

private:
    struct Slot {
        const unsigned char* text = nullptr;
        CompiledPattern* pattern = nullptr;
    };
    void Refresh()
    {
        const unsigned long now = Epoch();
        if (now != m_epoch) {
            std::fill(m_slots.begin(), m_slots.end(), Slot());
            m_used = 0;
            m_epoch = now;
        }
    }
    std::size_t Home(const unsigned char* text) const
    {
        const auto key = reinterpret_cast<std::uintptr_t>(text);
        return static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ull) >> 20) & (m_slots.size() - 1);
    }
    void Place(const unsigned char* text, CompiledPattern* pattern)
    {
        for (std::size_t i = Home(text);; i = (i + 1) & (m_slots.size() - 1)) {
            Slot& slot = m_slots[i];
            if (!slot.text || slot.text == text) {
                m_used += slot.text ? 0 : 1;
                slot = {text, pattern};
                return;
            }
        }
    }
    void Grow()
    {
        std::vector<Slot> old(std::max<std::size_t>(64, m_slots.size() * 2));
        old.swap(m_slots);
        m_used = 0;
        for (const Slot& slot : old)
            if (slot.text)
                Place(slot.text, slot.pattern);
    }
    std::vector<Slot> m_slots; // a power of two long, at most half used
    std::size_t m_used = 0;
    unsigned long m_epoch = 0;
};

void Like(sqlite3_context* context, int argc, sqlite3_value** argv)
{
    try {
        const unsigned char* pattern = sqlite3_value_text(argv[0]);
        const unsigned char* text = sqlite3_value_text(argv[1]);
        if (!pattern || !text)
            return;
        // The compiled pattern is kept with the statement as the pattern argument's auxiliary
        // data, which SQLite keeps while that argument stays the same (a constant, or a bound
        // parameter until it is bound anew) and deletes with the statement.
        thread_local PatternTable table;
        CompiledPattern* kept = table.Find(pattern);
        if (!kept) {
            kept = static_cast<CompiledPattern*>(sqlite3_get_auxdata(context, 0));
            if (kept)
                table.Add(pattern, kept, PatternTable::Epoch());
        }
        // A kept pattern passed this check when it was compiled.
        if (!kept) {
            sqlite3* db = sqlite3_context_db_handle(context);
            if (sqlite3_value_bytes(argv[0]) > sqlite3_limit(db, SQLITE_LIMIT_LIKE_PATTERN_LENGTH, -1)) {
                sqlite3_result_error(context, "LIKE or GLOB pattern too complex", -1);
                return;
            }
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

        std::unique_ptr<CompiledPattern> fresh;
        if (!kept || kept->escape != escape) {
            fresh = std::make_unique<CompiledPattern>();
            Compile(pattern, escape, *fresh);
            g_compiled.fetch_add(1, std::memory_order_relaxed);
        }
        const CompiledPattern& compiled = fresh ? *fresh : *kept;
        bool result = false;
        if (!compiled.never) {
            // The text ends at its first zero byte, as SQLite's own LIKE reads it.
            const int bytes = sqlite3_value_bytes(argv[1]);
            const std::size_t length =
                strnlen(reinterpret_cast<const char*>(text), bytes > 0 ? static_cast<std::size_t>(bytes) : 0);
            if (IsAscii(text, length))
                result = Matches(compiled, AsciiText(text, length));
            else
                result = Matches(compiled, FoldedFor(text, length));
        }
        sqlite3_result_int(context, result ? 1 : 0);
        if (fresh) {
            const unsigned long epoch = PatternTable::Epoch();
            CompiledPattern* handed = fresh.release();
            sqlite3_set_auxdata(context, 0, handed, DeletePattern); // last: may delete it
            table.Add(pattern, handed, epoch);
        }
    } catch (const std::bad_alloc&) {
        sqlite3_result_error_nomem(context);
    } catch (const std::exception& e) {
        sqlite3_result_error(context, e.what(), -1);
    }
}

} // namespace

unsigned long SQLiteUnicodeLike::CompiledPatterns() { return g_compiled.load(std::memory_order_relaxed); }

unsigned long SQLiteUnicodeLike::FoldedTexts() { return g_folded.load(std::memory_order_relaxed); }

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
