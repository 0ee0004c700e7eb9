#include "database/sqlite/SQLiteAuthorEntity.h"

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

int CodeOf(const CountryDefinition* country) { return country ? country->GetDBCode() : 0; }
int CodeOf(const LanguageDefinition* language) { return language ? language->GetDBCode() : 0; }

} // namespace

SQLiteAuthorEntity::SQLiteAuthorEntity() : m_cursor(0) {}

SQLiteAuthorEntity::~SQLiteAuthorEntity() = default;

SQLiteAuthorEntity::Row SQLiteAuthorEntity::ReadRow(const SQLiteRow& row)
{
    Row r;
    r.id = row.Long(0);
    r.title = row.Text(1);
    r.name = row.Text(2);
    r.email = row.Text(3);
    r.url = row.Text(4);
    r.phone = row.Text(5);
    r.street1 = row.Text(6);
    r.street2 = row.Text(7);
    r.postcode = row.Text(8);
    r.city = row.Text(9);
    r.state = row.Text(10);
    r.country = row.Short(11);
    r.language = row.Short(12);
    return r;
}

void SQLiteAuthorEntity::Apply(const Row& r)
{
    XercesDataElementManager& elements = XercesDataElementManager::Instance();
    SetTitle(r.title);
    SetName(r.name);
    SetEmail(r.email);
    SetUrl(r.url);
    SetPhone(r.phone);
    SetStreet1(r.street1);
    SetStreet2(r.street2);
    SetPostcode(r.postcode);
    SetCity(r.city);
    SetState(r.state);
    SetCountryLabel(elements.CountryByCode(r.country));
    SetLanguageLabel(elements.LanguageByCode(r.language));
    SetAuthorId(r.id);
    SetDirty(false);
}

void SQLiteAuthorEntity::Load(long id)
{
    DatabaseLock lock;
    // The whole row converts before the object changes, so a bad value changes nothing.
    SQLiteStatement::Query(
        Site(119), [this](const SQLiteRow& row) { Apply(ReadRow(row)); },
        "SELECT authorId, title, name, email, url, phone, street1, street2, postcode, city, "
        "state, countryLabel, languageLabel FROM QNAuthor WHERE authorId = '%ld'",
        id);
}

void SQLiteAuthorEntity::Save()
{
    DatabaseLock lock;
    if (IsStored()) {
        SQLiteStatement::Run(
            Site(154),
            "UPDATE QNAuthor SET title = '%q', name = '%q', email = '%q', url = '%q', phone = "
            "'%q', street1 = '%q', street2 = '%q', postcode = '%q', city = '%q', state = '%q', "
            "countryLabel = '%d', languageLabel = '%d' WHERE authorId = '%ld'",
            GetTitle(), GetName(), GetEmail(), GetUrl(), GetPhone(), GetStreet1(), GetStreet2(),
            GetPostcode(), GetCity(), GetState(), CodeOf(GetCountryLabel()),
            CodeOf(GetLanguageLabel()), GetAuthorId());
    } else {
        SQLiteStatement::Run(
            Site(179),
            "INSERT INTO QNAuthor (authorId, title, name, email, url, phone, street1, street2, "
            "postcode, city, state, countryLabel, languageLabel) VALUES (NULL, '%q', '%q', "
            "'%q', '%q', '%q', '%q', '%q', '%q', '%q', '%q', '%d', '%d')",
            GetTitle(), GetName(), GetEmail(), GetUrl(), GetPhone(), GetStreet1(), GetStreet2(),
            GetPostcode(), GetCity(), GetState(), CodeOf(GetCountryLabel()),
            CodeOf(GetLanguageLabel()));
        SetAuthorId(SQLiteStatement::LastInsertRowId());
    }
    SetDirty(false);
}

bool SQLiteAuthorEntity::LinkImage(long imageId)
{
    return Links().Link(IsStored(), GetAuthorId(), imageId);
}

bool SQLiteAuthorEntity::UnlinkImage(long imageId)
{
    return Links().Unlink(IsStored(), GetAuthorId(), imageId);
}

bool SQLiteAuthorEntity::UnlinkAllImages() { return Links().UnlinkAll(IsStored(), GetAuthorId()); }

int SQLiteAuthorEntity::CountImages() { return Links().Count(IsStored(), GetAuthorId()); }

bool SQLiteAuthorEntity::IsLinked(long imageId) { return Links().IsLinked(GetAuthorId(), imageId); }

void SQLiteAuthorEntity::Reload()
{
    DatabaseLock lock;
    if (IsStored())
        Load(GetAuthorId());
}

void SQLiteAuthorEntity::Remove()
{
    DatabaseLock lock;
    if (Links().RemoveRecord(IsStored(), GetAuthorId()))
        SetAuthorId(-1);
}

bool SQLiteAuthorEntity::LoadForImage(long imageId)
{
    DatabaseLock lock;
    m_rows.clear();
    m_cursor = 0;
    std::vector<Row> rows;
    SQLiteStatement::Query(
        Site(374), [&rows](const SQLiteRow& row) { rows.push_back(ReadRow(row)); },
        "SELECT authorId, title, name, email, url, phone, street1, street2, postcode, city, "
        "state, countryLabel, languageLabel FROM QNAuthor WHERE authorId IN (SELECT authorId "
        "FROM QNAuthorImageLink WHERE imageId = '%ld')",
        imageId);
    m_rows = std::move(rows);
    return !m_rows.empty();
}

bool SQLiteAuthorEntity::LoadAll()
{
    DatabaseLock lock;
    m_rows.clear();
    m_cursor = 0;
    std::vector<Row> rows;
    SQLiteStatement::Query(
        Site(351), [&rows](const SQLiteRow& row) { rows.push_back(ReadRow(row)); },
        "SELECT authorId, title, name, email, url, phone, street1, street2, postcode, city, "
        "state, countryLabel, languageLabel FROM QNAuthor");
    m_rows = std::move(rows);
    return !m_rows.empty();
}

bool SQLiteAuthorEntity::Next()
{
    DatabaseLock lock;
    if (m_cursor >= m_rows.size())
        return false;
    Apply(m_rows[m_cursor]);
    ++m_cursor;
    return true;
}

} // namespace QN
