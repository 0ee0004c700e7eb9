#include "database/sqlite/SQLiteCompanyEntity.h"

#include "core/CountryDefinition.h"
#include "core/LanguageDefinition.h"
#include "core/Xerces/XercesDataElementManager.h"
#include "database/Database.h"
#include "database/QNDatabaseException.h"
#include "database/sqlite/SQLiteImageLinks.h"
#include "database/sqlite/SQLiteStatement.h"

#include <utility>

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

int CodeOf(const CountryDefinition* country) { return country ? country->GetDBCode() : 0; }
int CodeOf(const LanguageDefinition* language) { return language ? language->GetDBCode() : 0; }

} // namespace

SQLiteCompanyEntity::SQLiteCompanyEntity() : m_cursor(0) {}

SQLiteCompanyEntity::~SQLiteCompanyEntity() = default;

SQLiteCompanyEntity::Row SQLiteCompanyEntity::ReadRow(const SQLiteRow& row)
{
    Row r;
    r.id = row.Long(0);
    r.name = row.Text(1);
    r.contactName = row.Text(2);
    r.contactEmail = row.Text(3);
    r.contactPhone = row.Text(4);
    r.url = row.Text(5);
    r.street1 = row.Text(6);
    r.street2 = row.Text(7);
    r.postcode = row.Text(8);
    r.city = row.Text(9);
    r.state = row.Text(10);
    r.country = row.Short(11);
    r.language = row.Short(12);
    return r;
}

void SQLiteCompanyEntity::Apply(const Row& r)
{
    XercesDataElementManager& elements = XercesDataElementManager::Instance();
    SetName(r.name);
    SetContactName(r.contactName);
    SetContactEmail(r.contactEmail);
    SetContactPhone(r.contactPhone);
    SetUrl(r.url);
    SetStreet1(r.street1);
    SetStreet2(r.street2);
    SetPostcode(r.postcode);
    SetCity(r.city);
    SetState(r.state);
    SetCountryLabel(elements.CountryByCode(r.country));
    SetLanguageLabel(elements.LanguageByCode(r.language));
    SetCompanyId(r.id);
    SetDirty(false);
}

void SQLiteCompanyEntity::Load(long id)
{
    DatabaseLock lock;
    // The whole row converts before the object changes, so a bad value changes nothing.
    SQLiteStatement::Query(
        Site(122), [this](const SQLiteRow& row) { Apply(ReadRow(row)); },
        "SELECT companyId, name, contactName, contactEmail, contactPhone, url, street1, street2, "
        "postcode, city, state, countryLabel, languageLabel FROM QNCompany WHERE companyId = '%ld'",
        id);
}

void SQLiteCompanyEntity::Save()
{
    DatabaseLock lock;
    if (IsStored()) {
        SQLiteStatement::Run(
            Site(158),
            "UPDATE QNCompany SET name = '%q', contactName = '%q', contactEmail = '%q', "
            "contactPhone = '%q', url = '%q', street1 = '%q', street2 = '%q', postcode = '%q', "
            "city = '%q', state = '%q', countryLabel = '%d', languageLabel = '%d' WHERE "
            "companyId = '%ld'",
            GetName(), GetContactName(), GetContactEmail(), GetContactPhone(), GetUrl(), GetStreet1(), GetStreet2(),
            GetPostcode(), GetCity(), GetState(), CodeOf(GetCountryLabel()),
            CodeOf(GetLanguageLabel()), GetCompanyId());
    } else {
        SQLiteStatement::Run(
            Site(183),
            "INSERT INTO QNCompany (companyId, name, contactName, contactEmail, contactPhone, "
            "url, street1, street2, postcode, city, state, countryLabel, languageLabel) VALUES "
            "(NULL, '%q', '%q', '%q', '%q', '%q', '%q', '%q', '%q', '%q', '%q', '%d', '%d')",
            GetName(), GetContactName(), GetContactEmail(), GetContactPhone(), GetUrl(), GetStreet1(), GetStreet2(),
            GetPostcode(), GetCity(), GetState(), CodeOf(GetCountryLabel()),
            CodeOf(GetLanguageLabel()));
        SetCompanyId(SQLiteStatement::LastInsertRowId());
    }
    SetDirty(false);
}

bool SQLiteCompanyEntity::LinkImage(long imageId)
{
    return Links().Link(IsStored(), GetCompanyId(), imageId);
}

bool SQLiteCompanyEntity::UnlinkImage(long imageId)
{
    return Links().Unlink(IsStored(), GetCompanyId(), imageId);
}

bool SQLiteCompanyEntity::UnlinkAllImages() { return Links().UnlinkAll(IsStored(), GetCompanyId()); }

int SQLiteCompanyEntity::CountImages() { return Links().Count(IsStored(), GetCompanyId()); }

bool SQLiteCompanyEntity::IsLinked(long imageId) { return Links().IsLinked(GetCompanyId(), imageId); }

void SQLiteCompanyEntity::Reload()
{
    DatabaseLock lock;
    if (IsStored())
        Load(GetCompanyId());
}

void SQLiteCompanyEntity::Remove()
{
    DatabaseLock lock;
    if (Links().RemoveRecord(IsStored(), GetCompanyId()))
        SetCompanyId(-1);
}

bool SQLiteCompanyEntity::LoadForImage(long imageId)
{
    DatabaseLock lock;
    m_rows.clear();
    m_cursor = 0;
    std::vector<Row> rows;
    SQLiteStatement::Query(
        Site(379), [&rows](const SQLiteRow& row) { rows.push_back(ReadRow(row)); },
        "SELECT companyId, name, contactName, contactEmail, contactPhone, url, street1, street2, "
        "postcode, city, state, countryLabel, languageLabel FROM QNCompany WHERE companyId IN (SELECT companyId from "
        "QNCompanyImageLink WHERE imageId = '%ld')",
        imageId);
    m_rows = std::move(rows);
    return !m_rows.empty();
}

bool SQLiteCompanyEntity::LoadAll()
{
    DatabaseLock lock;
    m_rows.clear();
    m_cursor = 0;
    std::vector<Row> rows;
    SQLiteStatement::Query(
        Site(355), [&rows](const SQLiteRow& row) { rows.push_back(ReadRow(row)); },
        "SELECT companyId, name, contactName, contactEmail, contactPhone, url, street1, street2, "
        "postcode, city, state, countryLabel, languageLabel FROM QNCompany");
    m_rows = std::move(rows);
    return !m_rows.empty();
}

bool SQLiteCompanyEntity::Next()
{
    DatabaseLock lock;
    if (m_cursor >= m_rows.size())
        return false;
    Apply(m_rows[m_cursor]);
    ++m_cursor;
    return true;
}

} // namespace QN
