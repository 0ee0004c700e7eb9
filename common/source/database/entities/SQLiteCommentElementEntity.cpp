/*
 * Keeps a comment's text in QNCommentElement by giving the element template its statements and
 * hooks. Save in the template calls ShapeCode and then the insert or update hook for a language;
 * Next calls SetShapeCode first and SetTexts after it for each language row. The purpose needs no
 * column of its own because it travels in shapeId.
 */
#include "database/entities/SQLiteCommentElementEntity.h"

namespace QN {

// The numbers follow the field order of Sites, not the order of size: 239 belongs to
// deleteLanguage, which is declared after deleteLanguages (266).
SQLiteCommentElementEntity::SQLiteCommentElementEntity()
    : SQLiteElementEntity({__FILE__, 141, 160, 174, 191, 211, 260, 266, 239, 286, 307},
                          {"DELETE FROM QNCommentElement WHERE elementId = '%ld' and "
                           "languageLabel = '%d'",
                           "DELETE FROM QNCommentElement WHERE elementId = '%ld'",
                           "SELECT languageLabel, commentText FROM QNCommentElement WHERE "
                           "elementId = '%ld'"})
{
}

SQLiteCommentElementEntity::~SQLiteCommentElementEntity() = default;

void SQLiteCommentElementEntity::InsertLanguage(const SQLiteSite& site, long elementId,
                                                const LanguageDefinition* language)
{
    SQLiteStatement::Run(site,
                         "INSERT INTO QNCommentElement (elementId, languageLabel, commentText) "
                         "VALUES ('%ld', '%d', '%q')",
                         elementId, LanguageCode(language), GetCommentText(language));
}

void SQLiteCommentElementEntity::UpdateLanguage(const SQLiteSite& site, long elementId,
                                                const LanguageDefinition* language)
{
    // The text comes first here, unlike in the insert, because the arguments fill the placeholders
    // from left to right.
    SQLiteStatement::Run(site,
                         "UPDATE QNCommentElement SET commentText = '%q' WHERE elementId = "
                         "'%ld' AND languageLabel = '%d'",
                         GetCommentText(language), elementId, LanguageCode(language));
}

void SQLiteCommentElementEntity::SetTexts(const LanguageDefinition* language,
                                          const std::vector<std::string>& texts)
{
    SetCommentText(language, texts.empty() ? std::string() : texts[0]);
}

long SQLiteCommentElementEntity::ShapeCode() const
{
    // A title has the value 1 and is written as -1 - 1 = -2; no purpose gives -1.
    return -1 - static_cast<long>(GetPurpose());
}

void SQLiteCommentElementEntity::SetShapeCode(long shapeId)
{
    // Inverse of ShapeCode: -3 gives -1 + 3 = 2. A value outside the range, such as 5, which gives
    // -6, loads as no purpose.
    const long purpose = -1 - shapeId;
    SetPurpose(purpose >= TitlePurpose && purpose <= CaptionPurpose ? static_cast<Purpose>(purpose) : NoPurpose);
}

} // namespace QN
