#ifndef QN_DATABASE_SQLITE_SQLITELOCATIONELEMENTENTITY_H
#define QN_DATABASE_SQLITE_SQLITELOCATIONELEMENTENTITY_H

#include "database/LocationElementEntity.h"
#include "database/entities/SQLiteElementEntity.h"

namespace QN {

// A location element: QNElement and one QNLocationElement row (seen, unseen) per language.
class SQLiteLocationElementEntity : public SQLiteSeenUnseenElementEntity<LocationElementEntity> {
public:
    SQLiteLocationElementEntity();
    SQLiteLocationElementEntity(const SQLiteLocationElementEntity& other) = default;
    SQLiteLocationElementEntity& operator=(const SQLiteLocationElementEntity& other) = default;
    ~SQLiteLocationElementEntity() override;
};

} // namespace QN

using QN::SQLiteLocationElementEntity;

#endif
