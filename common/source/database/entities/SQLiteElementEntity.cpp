/*
 * Saves, removes and loads picture elements for all five kinds, with the SQL that differs per kind
 * coming from the derived classes. An element is one QNElement row plus a row per language in the
 * kind's table, and changes that touch both run in one transaction with an undo step for the
 * object's own state. Loading has two stages: LoadForImage lists the element rows, then each Next
 * fills this same object from one of them and fetches its languages. The database lock is held
 * during each statement.
 */
#include "database/entities/SQLiteElementEntity.h"

#include "model/definitions/FieldDefinition.h"
#include "model/definitions/LanguageDefinition.h"
#include "model/definitions/DataElementManager.h"
#include "database/CommentElementEntity.h"
#include "database/Database.h"
#include "database/DatabaseTransaction.h"
#include "database/ElementPersistence.h"
#include "database/EventElementEntity.h"
#include "database/LocationElementEntity.h"
#include "database/OtherElementEntity.h"
#include "database/PersonElementEntity.h"
#include "database/QNDatabaseException.h"

#include <utility>

namespace QN {

namespace {

// The NULL id lets SQLite assign one, which Save reads back. The type is written here only; the
// update leaves it alone, since an element does not change its kind.
const char* const kInsertElement =
    "INSERT INTO QNElement (elementId, imageId, shapeId, type) VALUES (NULL, '%ld', '%ld', '%d')";
const char* const kUpdateElement =
    "UPDATE QNElement SET imageId = '%ld', shapeId = '%ld' WHERE elementId = '%ld'";
const char* const kDeleteElement = "DELETE FROM QNElement WHERE elementId = '%ld'";
// The filter on type keeps the kinds apart, as they share this table.
const char* const kSelectElements =
    "SELECT elementId, imageId, shapeId FROM QNElement WHERE imageId = '%ld' AND type = '%d'";

} // namespace

// The structures are copied but the strings they point to are not, so these must outlive the
// entity; string literals and __FILE__ do.
template <class Interface>
SQLiteElementEntity<Interface>::SQLiteElementEntity(const Sites& sites,
                                                    const LanguageStatements& statements)
    : m_sites(sites), m_statements(statements), m_elementCursor(0), m_languageCursor(0)
{
}

template <class Interface> SQLiteElementEntity<Interface>::~SQLiteElementEntity() = default;

template <class Interface>
int SQLiteElementEntity<Interface>::LanguageCode(const LanguageDefinition* language)
{
    // A null language is stored under code 0.
    return language ? language->GetDBCode() : 0;
}

template <class Interface> int SQLiteElementEntity<Interface>::Type() const
{
    return DataElementManager::Instance().CategoryByName(this->GetKindName())->GetDBCode();
}

template <class Interface>
bool SQLiteElementEntity<Interface>::RemoveLanguage(const LanguageDefinition* language)
{
    DatabaseLock lock;
    // An unknown language returns false before any statement runs.
    if (!this->HasLanguage(language))
        return false;
    // The row goes first: a refused delete leaves the element as the catalogue has it.
    if (this->GetImageId() > 0)
        SQLiteStatement::Run(Site(DatabaseCode::ElementDeleteFailed, m_sites.deleteLanguage),
                             m_statements.deleteLanguage, this->GetElementId(),
                             LanguageCode(language));
    return Interface::RemoveLanguage(language);
}

template <class Interface> void SQLiteElementEntity<Interface>::Save()
{
    // An element without an owning picture stays out of the catalogue.
    if (this->GetImageId() < 1)
        return;
    DatabaseLock lock;
    // The element row and its language rows go in together. When they roll back, now or with
    // an enclosing transaction, the id, the stored flags and the dirty flag go back as they
    // were, so that memory matches the rows.
    DatabaseTransaction transaction;
    // The snapshot has to be taken before the first change below, or a rollback would restore
    // values that were already altered.
    const ElementPersistence before(*this);
    // Registered before the first statement, so that a failure in any of them is covered. The
    // snapshot is captured by value because an enclosing transaction may roll back after Save has
    // returned.
    DatabaseTransaction::UndoOnRollBack(*this, [this, before] { before.Restore(*this); });
    if (this->IsStored()) {
        const long elementId = this->GetElementId();
        SQLiteStatement::Run(Site(DatabaseCode::ElementUpdateFailed, m_sites.updateElement),
                             kUpdateElement, this->GetImageId(), ShapeCode(), elementId);
        for (LanguageDefinition* language : this->GetLanguages()) {
            // A stored element may have gained languages since its last save. With one stored
            // language and one new one, this loop runs one update and one insert.
            if (this->IsLanguageStored(language)) {
                UpdateLanguage(Site(DatabaseCode::ElementUpdateFailed, m_sites.updateLanguage),
                               elementId, language);
            } else {
                InsertLanguage(
                    Site(DatabaseCode::ElementUpdateFailed, m_sites.insertLanguageOfStored),
                    elementId, language);
                // From now on a further save updates this row instead of inserting it a second
                // time.
                this->SetLanguageStored(language, true);
            }
        }
    } else {
        SQLiteStatement::Run(Site(DatabaseCode::ElementInsertFailed, m_sites.insertElement),
                             kInsertElement, this->GetImageId(), ShapeCode(), Type());
        // Must be read before the language rows go in, because each insert into a rowid table
        // changes SQLite's last row id.
        this->SetElementId(SQLiteStatement::LastInsertRowId());
        const long elementId = this->GetElementId();
        for (LanguageDefinition* language : this->GetLanguages()) {
            InsertLanguage(Site(DatabaseCode::ElementInsertFailed, m_sites.insertLanguageOfNew),
                           elementId, language);
            this->SetLanguageStored(language, true);
        }
    }
    // Cleared while the transaction is still open, so the undo step registered above covers this
    // change too.
    this->SetDirty(false);
    transaction.Commit();
}

template <class Interface> void SQLiteElementEntity<Interface>::Remove()
{
    DatabaseLock lock;
    // An element that has no picture or was never stored has no rows to delete, so nothing
    // changes.
    if (this->GetImageId() <= 0 || !this->IsStored())
        return;
    const long elementId = this->GetElementId();
    // Both or neither: language rows left behind would pass to the next element that gets
    // the same id.
    DatabaseTransaction transaction;
    SQLiteStatement::Run(Site(DatabaseCode::ElementDeleteFailed, m_sites.deleteElement),
                         kDeleteElement, elementId);
    SQLiteStatement::Run(Site(DatabaseCode::ElementDeleteFailed, m_sites.deleteLanguages),
                         m_statements.deleteLanguages, elementId);
    // Read before the id changes, because setting the id to -1 marks the element dirty.
    const bool dirty = this->IsDirty();
    DatabaseTransaction::UndoOnRollBack(*this, [this, elementId, dirty] {
        // The id goes back first: setting it marks the element dirty, and the next line then
        // restores the old flag.
        this->SetElementId(elementId);
        this->SetDirty(dirty);
    });
    this->SetElementId(-1);
    transaction.Commit();
}

// Lists this kind's elements of one picture and returns whether there are any. The object itself
// is not filled until Next is called.
template <class Interface> bool SQLiteElementEntity<Interface>::LoadForImage(long imageId)
{
    DatabaseLock lock;
    m_elementRows.clear();
    m_elementCursor = 0;
    // Rows are collected here and moved over at the end, so a query that fails midway leaves the
    // list empty rather than half filled.
    std::vector<ElementRow> rows;
    SQLiteStatement::Query(
        Site(DatabaseCode::ElementLoadFailed, m_sites.selectElements),
        [&rows](const SQLiteRow& row) { rows.push_back(ElementRow{row.Long(0), row.Long(1), row.Long(2)}); },
        kSelectElements, imageId, Type());
    m_elementRows = std::move(rows);
    return !m_elementRows.empty();
}

template <class Interface> bool SQLiteElementEntity<Interface>::LoadLanguages(long elementId)
{
    DatabaseLock lock;
    m_languageRows.clear();
    m_languageCursor = 0;
    std::vector<LanguageRow> rows;
    SQLiteStatement::Query(
        Site(DatabaseCode::ElementLoadFailed, m_sites.selectLanguages),
        [&rows](const SQLiteRow& row) {
            // Column 0 is the language code and the rest are texts. A row of languageLabel, seen,
            // unseen gives texts[0] = seen and texts[1] = unseen; a comment row gives one text.
            LanguageRow r{row.Short(0), {}};
            for (int column = 1; column < row.Size(); ++column)
                r.texts.push_back(row.Text(column));
            rows.push_back(std::move(r));
        },
        m_statements.selectLanguages, elementId);
    m_languageRows = std::move(rows);
    return !m_languageRows.empty();
}

// Fills this object with the next listed element, replacing the one before, and returns false at
// the end of the list.
template <class Interface> bool SQLiteElementEntity<Interface>::Next()
{
    if (m_elementCursor >= m_elementRows.size())
        return false;
    const ElementRow row = m_elementRows[m_elementCursor];
    this->Reset();
    this->SetImageId(row.imageId);
    this->SetElementId(row.elementId);
    SetShapeCode(row.shapeId);
    // Runs one query per element and replaces the cached language rows that the loop below reads.
    LoadLanguages(row.elementId);
    DataElementManager& elements = DataElementManager::Instance();
    for (const LanguageRow& languageRow : m_languageRows) {
        // A code that is no longer defined keeps its own stand-in language, so that the row
        // is saved and removed under its code.
        LanguageDefinition* language = elements.LanguageForStoredCode(languageRow.languageLabel);
        this->AddLanguage(language);
        SetTexts(language, languageRow.texts);
        this->SetLanguageStored(language, true);
    }
    // Comes after the setters, since these can mark the element dirty although it now equals its
    // rows.
    this->SetDirty(false);
    // Advanced last: if loading the languages throws, the next call tries the same element again.
    ++m_elementCursor;
    return true;
}

template <class Interface>
SQLiteSeenUnseenElementEntity<Interface>::SQLiteSeenUnseenElementEntity(
    const typename Base::Sites& sites, const typename Base::LanguageStatements& statements,
    const char* insertLanguage, const char* updateLanguage)
    : Base(sites, statements), m_insertLanguage(insertLanguage), m_updateLanguage(updateLanguage)
{
}

template <class Interface>
SQLiteSeenUnseenElementEntity<Interface>::~SQLiteSeenUnseenElementEntity() = default;

template <class Interface>
void SQLiteSeenUnseenElementEntity<Interface>::InsertLanguage(const SQLiteSite& site,
                                                              long elementId,
                                                              const LanguageDefinition* language)
{
    // The order is fixed by the insert text that the kind passes in: id, code, seen, unseen.
    SQLiteStatement::Run(site, m_insertLanguage, elementId, Base::LanguageCode(language),
                         this->GetSeen(language), this->GetUnseen(language));
}

template <class Interface>
void SQLiteSeenUnseenElementEntity<Interface>::UpdateLanguage(const SQLiteSite& site,
                                                              long elementId,
                                                              const LanguageDefinition* language)
{
    // The texts come first here, because SET stands before WHERE in the update.
    SQLiteStatement::Run(site, m_updateLanguage, this->GetSeen(language),
                         this->GetUnseen(language), elementId, Base::LanguageCode(language));
}

template <class Interface>
void SQLiteSeenUnseenElementEntity<Interface>::SetTexts(const LanguageDefinition* language,
                                                        const std::vector<std::string>& texts)
{
    // Texts missing from the row become empty strings.
    this->SetSeen(language, texts.size() > 0 ? texts[0] : std::string());
    this->SetUnseen(language, texts.size() > 1 ? texts[1] : std::string());
}

// The template bodies are in this source file, so each kind must be instantiated here to link. A
// new kind needs its own line, and a second one below if it has seen and unseen texts.
template class SQLiteElementEntity<PersonElementEntity>;
template class SQLiteElementEntity<EventElementEntity>;
template class SQLiteElementEntity<LocationElementEntity>;
template class SQLiteElementEntity<OtherElementEntity>;
template class SQLiteElementEntity<CommentElementEntity>;
template class SQLiteSeenUnseenElementEntity<EventElementEntity>;
template class SQLiteSeenUnseenElementEntity<LocationElementEntity>;
template class SQLiteSeenUnseenElementEntity<OtherElementEntity>;

} // namespace QN
