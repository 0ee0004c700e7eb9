#ifndef QN_DATABASE_SQLITE_SQLITEAUTHORENTITY_H
#define QN_DATABASE_SQLITE_SQLITEAUTHORENTITY_H

#include "database/AuthorEntity.h"
#include "database/entities/SQLiteAddressEntity.h"

namespace QN {

// An author in QNAuthor and its links in QNAuthorImageLink.
class SQLiteAuthorEntity : public SQLiteAddressEntity<AuthorEntity> {
public:
    SQLiteAuthorEntity();
    ~SQLiteAuthorEntity() override;

protected:
    KindTexts GetKindTexts() const override;
    void SetKindTexts(const KindTexts& texts) override;
};

} // namespace QN

using QN::SQLiteAuthorEntity;

#endif
