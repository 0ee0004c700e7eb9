#ifndef QN_DATABASE_SQLITE_SQLITEUNICODELIKE_H
#define QN_DATABASE_SQLITE_SQLITEUNICODELIKE_H

struct sqlite3;

namespace QN {

// SQLite's own LIKE ignores the case of the ASCII letters only, and the catalogue holds texts in
// many languages: this LIKE replaces it on a connection (both the two-argument form and the
// ESCAPE form), so that the statements keep their text and "MÜLLER" finds "Müller".
//
// Meaning: "%" stands for any run of characters, "_" for exactly one character of the text, and
// every other pattern character (or one written after the ESCAPE character) must match the text
// under Unicode full case folding. A run of literal pattern characters matches a run of whole
// text characters whose folded forms are equal, so "strasse" and "STRASSE" find "Straße" (ß
// folds to "ss") while "stra_e" does too (the "_" takes the ß), and a lone "s" never matches
// half of a ß. ASCII behaves exactly as SQLite's LIKE. A NULL argument gives NULL; an ESCAPE
// that is not one character and a pattern longer than the connection's LIKE pattern limit are
// errors, with SQLite's own texts. Bytes that are not UTF-8 match only themselves. Texts that
// differ only in how their accents are encoded (a precomposed "é" or an "e" and a combining
// accent) are equal: both sides are compared in their canonical composition (NFC), which
// changes nothing that is stored.
//
// A statement compiles each of its patterns once (kept as SQLite's auxiliary data of the
// pattern argument); a text is folded once however many patterns it meets.
class SQLiteUnicodeLike {
public:
    // Registers like(pattern, text) and like(pattern, text, escape) on the connection. Returns
    // SQLite's result code.
    static int Register(sqlite3* connection);

    // How many patterns were compiled and how many texts that are not ASCII folded, in all
    // (tests: a statement compiles each of its patterns once and folds the text of a row once,
    // whatever the number of patterns).
    static unsigned long CompiledPatterns();
    static unsigned long FoldedTexts();
};

} // namespace QN

using QN::SQLiteUnicodeLike;

#endif
