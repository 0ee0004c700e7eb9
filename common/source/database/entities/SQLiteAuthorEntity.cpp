/*
 * Supplies what is particular to authors, the SQL on QNAuthor and QNAuthorImageLink and the five
 * texts that precede the address, while SQLiteAddressEntity does the loading, saving, linking and
 * cursor work with them. It calls SetKindTexts for a row read and GetKindTexts for a save, so both
 * functions and the column lists must agree on one order.
 */
#include "database/entities/SQLiteAuthorEntity.h"

#include "database/QNDatabaseException.h"
#include "database/entities/SQLiteImageLinks.h"
#include "database/sqlite/SQLiteStatement.h"

namespace QN {

namespace {

// Every failure of this class is a failed statement at a fixed line.
SQLiteSite Site(int line) { return SQLiteSite{DatabaseCode::StatementFailed, __FILE__, line}; }

const SQLiteImageLinks& Links()
{
    // Built on first use and shared by the author entities: the base class keeps only a reference,
    // so this object must outlive them.
    static const SQLiteImageLinks links({
        {"INSERT INTO QNAuthorImageLink (authorId, imageId) VALUES ('%ld', '%ld')", Site(208)},
        {"DELETE FROM QNAuthorImageLink WHERE authorId = '%ld' AND imageId = '%ld'", Site(231)},
        {"DELETE FROM QNAuthorImageLink WHERE authorId = '%ld'", Site(253)},
        {"SELECT COUNT(authorId) FROM QNAuthorImageLink WHERE authorId = '%ld'", Site(275)},
        {"SELECT COUNT(authorId) FROM QNAuthorImageLink WHERE authorId = '%ld' AND imageId = "
         "'%ld'",
         Site(297)},
        {"DELETE FROM QNAuthor WHERE authorId = '%ld'", Site(324)},
        {"DELETE FROM QNAuthorImageLink WHERE authorId = '%ld'", Site(330)},
    });
    return links;
}

const SQLiteAddressRows::Statements& RowStatements()
{
    // The entries follow the member order of Statements, and each SELECT lists its columns as
    // ReadRow expects them. %q doubles single quotes, so O'Brien is written as O''Brien and stays
    // inside its literal. The insert passes NULL as authorId to let SQLite choose the id. With IN,
    // an author linked twice to a picture still comes back once.
    static const SQLiteAddressRows::Statements statements{
        {"SELECT authorId, title, name, email, url, phone, street1, street2, postcode, city, "
         "state, countryLabel, languageLabel FROM QNAuthor WHERE authorId = '%ld'",
         Site(119)},
        {"UPDATE QNAuthor SET title = '%q', name = '%q', email = '%q', url = '%q', phone = "
         "'%q', street1 = '%q', street2 = '%q', postcode = '%q', city = '%q', state = '%q', "
         "countryLabel = '%d', languageLabel = '%d' WHERE authorId = '%ld'",
         Site(154)},
        {"INSERT INTO QNAuthor (authorId, title, name, email, url, phone, street1, street2, "
         "postcode, city, state, countryLabel, languageLabel) VALUES (NULL, '%q', '%q', "
         "'%q', '%q', '%q', '%q', '%q', '%q', '%q', '%q', '%d', '%d')",
         Site(179)},
        {"SELECT authorId, title, name, email, url, phone, street1, street2, postcode, city, "
         "state, countryLabel, languageLabel FROM QNAuthor WHERE authorId IN (SELECT authorId "
         "FROM QNAuthorImageLink WHERE imageId = '%ld')",
         Site(374)},
        {"SELECT authorId, title, name, email, url, phone, street1, street2, postcode, city, "
         "state, countryLabel, languageLabel FROM QNAuthor",
         Site(351)},
    };
    return statements;
}

} // namespace

SQLiteAuthorEntity::SQLiteAuthorEntity() : SQLiteAddressEntity(RowStatements(), Links()) {}

SQLiteAuthorEntity::~SQLiteAuthorEntity() = default;

SQLiteAuthorEntity::KindTexts SQLiteAuthorEntity::GetKindTexts() const
{
    // Swapping two entries here alone would store, say, the email as the name without an error,
    // since all five are texts.
    return {GetTitle(), GetName(), GetEmail(), GetUrl(), GetPhone()};
}

// Runs before the base class fills the address and clears the dirty flag, so a mark set by these
// setters does not outlast the load.
void SQLiteAuthorEntity::SetKindTexts(const KindTexts& t)
{
    SetTitle(t[0]);
    SetName(t[1]);
    SetEmail(t[2]);
    SetUrl(t[3]);
    SetPhone(t[4]);
}

} // namespace QN
