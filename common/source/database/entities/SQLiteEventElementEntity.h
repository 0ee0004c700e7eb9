#ifndef QN_DATABASE_SQLITE_SQLITEEVENTELEMENTENTITY_H
#define QN_DATABASE_SQLITE_SQLITEEVENTELEMENTENTITY_H

#include "database/EventElementEntity.h"
#include "database/entities/SQLiteElementEntity.h"

namespace QN {

// An event element: QNElement and one QNEventElement row (seen, unseen) per language.
class SQLiteEventElementEntity : public SQLiteSeenUnseenElementEntity<EventElementEntity> {
public:
    SQLiteEventElementEntity();
    SQLiteEventElementEntity(const SQLiteEventElementEntity& other) = default;
    SQLiteEventElementEntity& operator=(const SQLiteEventElementEntity& other) = default;
    ~SQLiteEventElementEntity() override;
};

} // namespace QN

using QN::SQLiteEventElementEntity;

#endif
