/*
 * Maps an author to its row in QNAuthor and to its picture links in QNAuthorImageLink. The SQL
 * sits in two shared tables of statements: m_records runs those on author rows and Links() those
 * on the links. What remains here is the translation between a generic address row and the
 * author's fields, by Apply on reading and Values on writing, along with locking and the undo for
 * rollbacks. LoadAll or LoadForImage has to fill the records before Next can step through them.
 */
#include "database/sqlite/SQLiteAuthorEntity.h"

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

// Built on first use and shared by all authors. The entries are told apart by position alone, so a
// new or moved statement must keep to the order SQLiteImageLinks expects. The last two belong
// together: they delete the author and then its links.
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

// These too are known by position: load by id, update, insert, select by picture, select all. Each
// select lists the id, ten texts, country and language in the same order, and the update and
// insert take the texts and codes in that order as well. The update has the id last; the insert
// has none.
const SQLiteAddressRows::Statements& RowStatements()
{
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

// A country or language that is not set is written as code 0.
int CodeOf(const CountryDefinition* country) { return country ? country->GetDBCode() : 0; }
int CodeOf(const LanguageDefinition* language) { return language ? language->GetDBCode() : 0; }

} // namespace

SQLiteAuthorEntity::SQLiteAuthorEntity() : m_records(RowStatements()) {}

SQLiteAuthorEntity::~SQLiteAuthorEntity() = default;

void SQLiteAuthorEntity::Apply(const SQLiteAddressRows::Row& r)
{
    XercesDataElementManager& elements = XercesDataElementManager::Instance();
    // The texts start after the id, so t[n] is column n + 1 of the select: title is column 1 and
    // t[0], postcode is column 8 and t[7].
    const auto& t = r.texts;
    SetTitle(t[0]);
    SetName(t[1]);
    SetEmail(t[2]);
    SetUrl(t[3]);
    SetPhone(t[4]);
    SetStreet1(t[5]);
    SetStreet2(t[6]);
    SetPostcode(t[7]);
    SetCity(t[8]);
    SetState(t[9]);
    SetCountryLabel(elements.CountryByCode(r.country));
    SetLanguageLabel(elements.LanguageByCode(r.language));
    SetAuthorId(r.id);
    SetDirty(false);
}

// The counterpart of Apply. The ten texts must stand in the same order as the indexes there, since
// nothing but position ties them to their columns; swapping two would silently store one field in
// the other's column.
SQLiteAddressRows::Row SQLiteAuthorEntity::Values() const
{
    return {GetAuthorId(),
            {GetTitle(), GetName(), GetEmail(), GetUrl(), GetPhone(),
             GetStreet1(), GetStreet2(), GetPostcode(), GetCity(), GetState()},
            CodeOf(GetCountryLabel()),
            CodeOf(GetLanguageLabel())};
}

void SQLiteAuthorEntity::Load(long id)
{
    DatabaseLock lock;
    // The fields change only through the callback, which receives a row that has already been
    // converted.
    m_records.Load(id, [this](const SQLiteAddressRows::Row& row) { Apply(row); });
}

// Until the outermost commit the row may still roll back, and the id and flag with it.
void SQLiteAuthorEntity::KeepForRollBack()
{
    const long id = GetAuthorId();
    const bool dirty = IsDirty();
    // Captured by value, as the members will hold newer values when the undo runs. Names, address
    // and codes are not restored.
    DatabaseTransaction::UndoOnRollBack(*this, [this, id, dirty] {
        SetAuthorId(id);
        SetDirty(dirty);
    });
}

void SQLiteAuthorEntity::Save()
{
    DatabaseLock lock;
    // Must come before the id is assigned, or a rollback would restore the new id.
    KeepForRollBack();
    // IsStored selects update or insert, and the returned id becomes the author's. If the
    // statement fails, the assignment is not reached and the object keeps its id and dirty flag.
    SetAuthorId(m_records.Save(IsStored(), Values()));
    SetDirty(false);
}

bool SQLiteAuthorEntity::LinkImage(long imageId)
{
    // The stored flag goes along with the id so that the links code can tell an author that has no
    // row yet.
    return Links().Link(IsStored(), GetAuthorId(), imageId);
}

bool SQLiteAuthorEntity::UnlinkImage(long imageId)
{
    return Links().Unlink(IsStored(), GetAuthorId(), imageId);
}

bool SQLiteAuthorEntity::UnlinkAllImages() { return Links().UnlinkAll(IsStored(), GetAuthorId()); }

int SQLiteAuthorEntity::CountImages() { return Links().Count(IsStored(), GetAuthorId()); }

// Unlike the other link calls, this one passes no stored flag; the pair of ids alone is looked up.
bool SQLiteAuthorEntity::IsLinked(long imageId) { return Links().IsLinked(GetAuthorId(), imageId); }

void SQLiteAuthorEntity::Reload()
{
    // Held over both the check and the load. Load locks again, so the lock has to allow nesting
    // within a thread.
    DatabaseLock lock;
    if (IsStored())
        Load(GetAuthorId());
}

void SQLiteAuthorEntity::Remove()
{
    DatabaseLock lock;
    // Only a removal that reports success resets the id. The undo is registered in between, while
    // the object still has the id it would need back after a rollback.
    if (Links().RemoveRecord(IsStored(), GetAuthorId())) {
        KeepForRollBack();
        SetAuthorId(-1);
    }
}

// A picture can have several authors, so this fills the records and leaves the object's fields
// alone until Next is called.
bool SQLiteAuthorEntity::LoadForImage(long imageId)
{
    DatabaseLock lock;
    return m_records.LoadForImage(imageId);
}

bool SQLiteAuthorEntity::LoadAll()
{
    DatabaseLock lock;
    return m_records.LoadAll();
}

bool SQLiteAuthorEntity::Next()
{
    DatabaseLock lock;
    // Apply overwrites every author field, so unsaved changes to the object are lost with each
    // step.
    return m_records.Next([this](const SQLiteAddressRows::Row& row) { Apply(row); });
}

} // namespace QN
