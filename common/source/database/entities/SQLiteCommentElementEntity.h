#ifndef QN_DATABASE_SQLITE_SQLITECOMMENTELEMENTENTITY_H
#define QN_DATABASE_SQLITE_SQLITECOMMENTELEMENTENTITY_H

#include "database/CommentElementEntity.h"
#include "database/entities/SQLiteElementEntity.h"

namespace QN {

// A comment element: QNElement and one QNCommentElement row (the comment text) per language.
// The comment's purpose (title, headline, caption) is kept in the element row's shapeId, which
// no shape uses: -2, -3 and -4; -1 is a comment without one.
class SQLiteCommentElementEntity : public SQLiteElementEntity<CommentElementEntity> {
public:
    SQLiteCommentElementEntity();
    SQLiteCommentElementEntity(const SQLiteCommentElementEntity& other) = default;
    SQLiteCommentElementEntity& operator=(const SQLiteCommentElementEntity& other) = default;
    ~SQLiteCommentElementEntity() override;

protected:
    void InsertLanguage(const SQLiteSite& site, long elementId,
                        const LanguageDefinition* language) override;
    void UpdateLanguage(const SQLiteSite& site, long elementId,
                        const LanguageDefinition* language) override;
    void SetTexts(const LanguageDefinition* language,
                  const std::vector<std::string>& texts) override;
    long ShapeCode() const override;
    void SetShapeCode(long shapeId) override;
};

} // namespace QN

using QN::SQLiteCommentElementEntity;

#endif
