/*
 * Connects the abstract entity interfaces with their SQLite classes: code that asks SQLiteDatabase
 * for an entity sees the interface alone. Each method creates a new object on every call and keeps
 * no pointer to it, so the receiver has to see to its deletion. The result is never null, as a
 * plain new throws when memory runs out.
 */
#include "database/sqlite/SQLiteDatabase.h"

#include "database/entities/SQLiteAuthorEntity.h"
#include "database/entities/SQLiteCommentElementEntity.h"
#include "database/entities/SQLiteCompanyEntity.h"
#include "database/entities/SQLiteEventElementEntity.h"
#include "database/entities/SQLiteGroupEntity.h"
#include "database/entities/SQLiteLimitEntity.h"
#include "database/entities/SQLiteLocationElementEntity.h"
#include "database/entities/SQLiteOtherElementEntity.h"
#include "database/entities/SQLitePersonElementEntity.h"
#include "database/entities/SQLiteUsageEntity.h"
#include "database/entities/SQLiteImageEntity.h"
#include "database/entities/SQLiteStorageEntity.h"
#include "database/entities/SQLiteImageHashEntity.h"
#include "database/entities/SQLiteThumbnailEntity.h"
#include "database/entities/SQLiteImageLinkBatchEntity.h"
#include "database/entities/SQLiteSearchEntity.h"

namespace QN {

// The entity classes of every record kind are created here, in slot order.
AuthorEntity* SQLiteDatabase::NewAuthorEntity() { return new SQLiteAuthorEntity; }
CompanyEntity* SQLiteDatabase::NewCompanyEntity() { return new SQLiteCompanyEntity; }
// A new group entity has no rows listed, so Next returns false until LoadAll or LoadForImage has
// found some.
GroupEntity* SQLiteDatabase::NewGroupEntity() { return new SQLiteGroupEntity; }
ImageEntity* SQLiteDatabase::NewImageEntity() { return new SQLiteImageEntity; }
StorageEntity* SQLiteDatabase::NewStorageEntity() { return new SQLiteStorageEntity; }
// The element interfaces have virtual destructors, which the SQLite element template overrides, so
// deleting through the returned pointer destroys the whole object.
CommentElementEntity* SQLiteDatabase::NewCommentElementEntity()
{
    return new SQLiteCommentElementEntity;
}
EventElementEntity* SQLiteDatabase::NewEventElementEntity()
{
    return new SQLiteEventElementEntity;
}
LocationElementEntity* SQLiteDatabase::NewLocationElementEntity()
{
    return new SQLiteLocationElementEntity;
}
OtherElementEntity* SQLiteDatabase::NewOtherElementEntity()
{
    return new SQLiteOtherElementEntity;
}
PersonElementEntity* SQLiteDatabase::NewPersonElementEntity()
{
    return new SQLitePersonElementEntity;
}
LimitEntity* SQLiteDatabase::NewLimitEntity() { return new SQLiteLimitEntity; }
UsageEntity* SQLiteDatabase::NewUsageEntity() { return new SQLiteUsageEntity; }
SearchEntity* SQLiteDatabase::NewSearchEntity() { return new SQLiteSearchEntity(); }
ThumbnailEntity* SQLiteDatabase::NewThumbnailEntity() { return new SQLiteThumbnailEntity; }
ImageHashEntity* SQLiteDatabase::NewImageHashEntity() { return new SQLiteImageHashEntity; }
// The conversion to the interface pointer needs the complete class, which is why the header of
// every class created here is included above.
ImageLinkBatchEntity* SQLiteDatabase::NewImageLinkBatchEntity() { return new SQLiteImageLinkBatchEntity; }

} // namespace QN
