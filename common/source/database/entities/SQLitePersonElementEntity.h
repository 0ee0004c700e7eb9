/*
 * Declares the person variant of the SQLite element, which overrides the per-language insert,
 * update and text assignment because its rows hold title and name besides seen and unseen.
 */
#ifndef QN_DATABASE_SQLITE_SQLITEPERSONELEMENTENTITY_H
#define QN_DATABASE_SQLITE_SQLITEPERSONELEMENTENTITY_H

#include "database/PersonElementEntity.h"
#include "database/entities/SQLiteElementEntity.h"

namespace QN {

// A person element: QNElement and one QNPersonElement row (title, name, seen, unseen) per
// language.
class SQLitePersonElementEntity : public SQLiteElementEntity<PersonElementEntity> {
public:
    SQLitePersonElementEntity();
    SQLitePersonElementEntity(const SQLitePersonElementEntity& other) = default;
    SQLitePersonElementEntity& operator=(const SQLitePersonElementEntity& other) = default;
    ~SQLitePersonElementEntity() override;

protected:
    void InsertLanguage(const SQLiteSite& site, long elementId,
                        const LanguageDefinition* language) override;
    // Needs an existing row for this element and language; an UPDATE that matches none stores
    // nothing.
    void UpdateLanguage(const SQLiteSite& site, long elementId,
                        const LanguageDefinition* language) override;
    // Expects title, name, seen, unseen in that order.
    void SetTexts(const LanguageDefinition* language,
                  const std::vector<std::string>& texts) override;
};

} // namespace QN

using QN::SQLitePersonElementEntity;

#endif
