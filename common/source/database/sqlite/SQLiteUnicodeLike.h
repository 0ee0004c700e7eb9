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
// errors, with SQLite's own texts. Bytes that are not UTF-8 match only themselves.
class SQLiteUnicodeLike {
public:
    // Registers like(pattern, text) and like(pattern, text, escape) on the connection. Returns
    // SQLite's result code.
    static int Register(sqlite3* connection);
};

} // namespace QN

using QN::SQLiteUnicodeLike;

#endif
