/*
 * Maps the title, name, seen and unseen texts of a person element to its rows in QNPersonElement,
 * one per language. The delete and select statements go to the base class as text, while insert
 * and update are overrides that fetch the four texts through the getters. SetTexts is the reverse
 * path and assigns texts by position.
 */
#include "database/entities/SQLitePersonElementEntity.h"

namespace QN {

// The select's columns after languageLabel stand in the order SetTexts indexes, so the two must
// change together.
SQLitePersonElementEntity::SQLitePersonElementEntity()
    : SQLiteElementEntity({__FILE__, 146, 169, 186, 202, 225, 275, 281, 253, 301, 323},
                          {"DELETE FROM QNPersonElement WHERE elementId = '%ld' and "
                           "languageLabel = '%d'",
                           "DELETE FROM QNPersonElement WHERE elementId = '%ld'",
                           "SELECT languageLabel, title, name, seen, unseen FROM "
                           "QNPersonElement WHERE elementId = '%ld'"})
{
}

SQLitePersonElementEntity::~SQLitePersonElementEntity() = default;

// The insert names the name column before the title; the update and the select the title
// first.
void SQLitePersonElementEntity::InsertLanguage(const SQLiteSite& site, long elementId,
                                               const LanguageDefinition* language)
{
    // Arguments pair with placeholders by position only; swapping name and title would still
    // compile and store each in the other's column.
    SQLiteStatement::Run(site,
                         "INSERT INTO QNPersonElement (elementId, languageLabel, name, title, "
                         "seen, unseen) VALUES ('%ld', '%d', '%q', '%q', '%q', '%q')",
                         elementId, LanguageCode(language), GetName(language), GetTitle(language),
                         GetSeen(language), GetUnseen(language));
}

void SQLitePersonElementEntity::UpdateLanguage(const SQLiteSite& site, long elementId,
                                               const LanguageDefinition* language)
{
    SQLiteStatement::Run(site,
                         "UPDATE QNPersonElement SET title = '%q', name = '%q', seen = '%q', "
                         "unseen = '%q' WHERE elementId = '%ld' AND languageLabel = '%d'",
                         GetTitle(language), GetName(language), GetSeen(language),
                         GetUnseen(language), elementId, LanguageCode(language));
}

void SQLitePersonElementEntity::SetTexts(const LanguageDefinition* language,
                                         const std::vector<std::string>& texts)
{
    // Missing trailing texts read as empty: given two texts, seen and unseen are set to empty
    // instead of keeping old values.
    auto text = [&texts](std::size_t i) { return i < texts.size() ? texts[i] : std::string(); };
    SetTitle(language, text(0));
    SetName(language, text(1));
    SetSeen(language, text(2));
    SetUnseen(language, text(3));
}

} // namespace QN
