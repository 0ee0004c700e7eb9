#ifndef QN_DATABASE_SQLITE_SQLITEOTHERELEMENTENTITY_H
#define QN_DATABASE_SQLITE_SQLITEOTHERELEMENTENTITY_H

#include "database/OtherElementEntity.h"
#include "database/entities/SQLiteElementEntity.h"

namespace QN {

// An other element: QNElement and one QNOtherElement row (seen, unseen) per language.
class SQLiteOtherElementEntity : public SQLiteSeenUnseenElementEntity<OtherElementEntity> {
public:
    SQLiteOtherElementEntity();
    SQLiteOtherElementEntity(const SQLiteOtherElementEntity& other) = default;
    SQLiteOtherElementEntity& operator=(const SQLiteOtherElementEntity& other) = default;
    ~SQLiteOtherElementEntity() override;
};

} // namespace QN

using QN::SQLiteOtherElementEntity;

#endif
