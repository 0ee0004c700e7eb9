/*
 * Binds the address-entity template to the company tables. It supplies two statement tables, one
 * for the QNCompany rows and one for the picture links, and converts the five company texts to and
 * from the array the template works with. The order of those five texts ties the SQL and the two
 * text methods together, so a change to one has to be made in all of them.
 */
#include "database/entities/SQLiteCompanyEntity.h"

#include "database/QNDatabaseException.h"
#include "database/entities/SQLiteImageLinks.h"
#include "database/sqlite/SQLiteStatement.h"

namespace QN {

namespace {

// Every failure of this class is a failed statement at a fixed line.
SQLiteSite Site(int line) { return SQLiteSite{DatabaseCode::StatementFailed, __FILE__, line}; }

const SQLiteImageLinks& Links()
{
    static const SQLiteImageLinks links({
        {"INSERT INTO QNCompanyImageLink (companyId, imageId) VALUES ('%ld', '%ld')", Site(212)},
        {"DELETE FROM QNCompanyImageLink WHERE companyId = '%ld' AND imageId = '%ld'",
         Site(235)},
        {"DELETE FROM QNCompanyImageLink WHERE companyId = '%ld'", Site(257)},
        {"SELECT COUNT(companyId) FROM QNCompanyImageLink WHERE companyId = '%ld'", Site(279)},
        {"SELECT COUNT(companyId) FROM QNCompanyImageLink WHERE companyId = '%ld' AND imageId "
         "= '%ld'",
         Site(301)},
        {"DELETE FROM QNCompany WHERE companyId = '%ld'", Site(328)},
        {"DELETE FROM QNCompanyImageLink WHERE companyId = '%ld'", Site(334)},
    });
    return links;
}

// In each statement name, contactName, contactEmail, contactPhone and url stand together in this
// order, followed by the address columns. The update takes companyId last, as its WHERE clause
// ends the text. The insert passes NULL so that SQLite assigns the id.
const SQLiteAddressRows::Statements& RowStatements()
{
    static const SQLiteAddressRows::Statements statements{
        {"SELECT companyId, name, contactName, contactEmail, contactPhone, url, street1, street2, "
         "postcode, city, state, countryLabel, languageLabel FROM QNCompany WHERE companyId = '%ld'",
         Site(122)},
        {"UPDATE QNCompany SET name = '%q', contactName = '%q', contactEmail = '%q', "
         "contactPhone = '%q', url = '%q', street1 = '%q', street2 = '%q', postcode = '%q', "
         "city = '%q', state = '%q', countryLabel = '%d', languageLabel = '%d' WHERE "
         "companyId = '%ld'",
         Site(158)},
        {"INSERT INTO QNCompany (companyId, name, contactName, contactEmail, contactPhone, "
         "url, street1, street2, postcode, city, state, countryLabel, languageLabel) VALUES "
         "(NULL, '%q', '%q', '%q', '%q', '%q', '%q', '%q', '%q', '%q', '%q', '%d', '%d')",
         Site(183)},
        {"SELECT companyId, name, contactName, contactEmail, contactPhone, url, street1, street2, "
         "postcode, city, state, countryLabel, languageLabel FROM QNCompany WHERE companyId IN (SELECT companyId from "
         "QNCompanyImageLink WHERE imageId = '%ld')",
         Site(379)},
        {"SELECT companyId, name, contactName, contactEmail, contactPhone, url, street1, street2, "
         "postcode, city, state, countryLabel, languageLabel FROM QNCompany",
         Site(355)},
    };
    return statements;
}

} // namespace

SQLiteCompanyEntity::SQLiteCompanyEntity() : SQLiteAddressEntity(RowStatements(), Links()) {}

SQLiteCompanyEntity::~SQLiteCompanyEntity() = default;

// The positions must match the column order of RowStatements: name is 0 and url is 4.
SQLiteCompanyEntity::KindTexts SQLiteCompanyEntity::GetKindTexts() const
{
    return {GetName(), GetContactName(), GetContactEmail(), GetContactPhone(), GetUrl()};
}

// Reads back the positions that GetKindTexts fills; swapping two here would exchange columns on
// the next save.
void SQLiteCompanyEntity::SetKindTexts(const KindTexts& t)
{
    SetName(t[0]);
    SetContactName(t[1]);
    SetContactEmail(t[2]);
    SetContactPhone(t[3]);
    SetUrl(t[4]);
}

} // namespace QN
