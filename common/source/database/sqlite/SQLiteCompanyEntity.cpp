/*
 * Supplies the SQL for a company's row and its image links, and copies values between that row and
 * the object's fields. m_records runs the row statements and Links() the link statements. Reading
 * ends in Apply, which fills the object from a Row; writing starts from Values, which builds one,
 * and both depend on the column order of the SQL. Save and Remove register an undo before they
 * change the id, so that the object follows its row when a transaction rolls back. LoadAll or
 * LoadForImage has to run before Next.
 */
#include "database/sqlite/SQLiteCompanyEntity.h"

#include "core/CountryDefinition.h"
#include "core/LanguageDefinition.h"
#include "core/Xerces/XercesDataElementManager.h"
#include "database/Database.h"
#include "database/DatabaseTransaction.h"
#include "database/QNDatabaseException.h"
#include "database/sqlite/SQLiteImageLinks.h"
#include "database/sqlite/SQLiteStatement.h"

namespace QN {

namespace {

// Every failure of this class is a failed statement at a fixed line.
SQLiteSite Site(int line) { return SQLiteSite{DatabaseCode::StatementFailed, __FILE__, line}; }

// One table serves all companies, built on the first call. The entries are told apart by position
// alone, so their order must stay. The third and the last hold the same DELETE with different
// sites, 257 and 334, so that a failure can be traced to its use.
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

// Each SELECT lists the id, ten texts, then the country and language codes, the order Apply relies
// on. %q doubles single quotes, so O'Brien is written as O''Brien and cannot end the SQL text
// early. The INSERT passes NULL as the id and leaves the number to SQLite.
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

// A company without a country or language has a null pointer here and is stored with code 0.
int CodeOf(const CountryDefinition* country) { return country ? country->GetDBCode() : 0; }
int CodeOf(const LanguageDefinition* language) { return language ? language->GetDBCode() : 0; }

} // namespace

SQLiteCompanyEntity::SQLiteCompanyEntity() : m_records(RowStatements()) {}

SQLiteCompanyEntity::~SQLiteCompanyEntity() = default;

// The texts are matched by position: t[3] is contactPhone, the fourth text after companyId. A
// column added or moved in the SELECTs must move here and in Values too.
void SQLiteCompanyEntity::Apply(const SQLiteAddressRows::Row& r)
{
    XercesDataElementManager& elements = XercesDataElementManager::Instance();
    const auto& t = r.texts;
    SetName(t[0]);
    SetContactName(t[1]);
    SetContactEmail(t[2]);
    SetContactPhone(t[3]);
    SetUrl(t[4]);
    SetStreet1(t[5]);
    SetStreet2(t[6]);
    SetPostcode(t[7]);
    SetCity(t[8]);
    SetState(t[9]);
    SetCountryLabel(elements.CountryByCode(r.country));
    SetLanguageLabel(elements.LanguageByCode(r.language));
    SetCompanyId(r.id);
    // Comes last, so that the object ends not dirty whatever the setters above did to the flag.
    SetDirty(false);
}

SQLiteAddressRows::Row SQLiteCompanyEntity::Values() const
{
    return {GetCompanyId(),
            {GetName(), GetContactName(), GetContactEmail(), GetContactPhone(), GetUrl(),
             GetStreet1(), GetStreet2(), GetPostcode(), GetCity(), GetState()},
            CodeOf(GetCountryLabel()),
            CodeOf(GetLanguageLabel())};
}

void SQLiteCompanyEntity::Load(long id)
{
    DatabaseLock lock;
    m_records.Load(id, [this](const SQLiteAddressRows::Row& row) { Apply(row); });
}

// Until the outermost commit the row may still roll back, and the id and flag with it.
void SQLiteCompanyEntity::KeepForRollBack()
{
    // Copied by value before the caller changes them: if a save turns id -1 into 7 and the
    // transaction rolls back, the undo puts -1 and the former dirty flag back.
    const long id = GetCompanyId();
    const bool dirty = IsDirty();
    DatabaseTransaction::UndoOnRollBack(*this, [this, id, dirty] {
        SetCompanyId(id);
        SetDirty(dirty);
    });
}

void SQLiteCompanyEntity::Save()
{
    DatabaseLock lock;
    KeepForRollBack();
    // The id is taken from the result because a new row's number is known only after its INSERT.
    SetCompanyId(m_records.Save(IsStored(), Values()));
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
    // A company that is not stored has no row to read and keeps its present values. Load takes the
    // lock a second time on this thread.
    if (IsStored())
        Load(GetCompanyId());
}

void SQLiteCompanyEntity::Remove()
{
    DatabaseLock lock;
    // The id is dropped only when the removal reports success; the other fields keep their values
    // either way.
    if (Links().RemoveRecord(IsStored(), GetCompanyId())) {
        KeepForRollBack();
        SetCompanyId(-1);
    }
}

bool SQLiteCompanyEntity::LoadForImage(long imageId)
{
    DatabaseLock lock;
    return m_records.LoadForImage(imageId);
}

// The statement has no ORDER BY, so callers must not count on any order of the companies.
bool SQLiteCompanyEntity::LoadAll()
{
    DatabaseLock lock;
    return m_records.LoadAll();
}

bool SQLiteCompanyEntity::Next()
{
    DatabaseLock lock;
    // Each row handed over replaces all fields and the id, so edits not yet saved are lost.
    return m_records.Next([this](const SQLiteAddressRows::Row& row) { Apply(row); });
}

} // namespace QN
