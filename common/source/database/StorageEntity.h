#ifndef QN_DATABASE_STORAGEENTITY_H
#define QN_DATABASE_STORAGEENTITY_H

#include "model/records/Storage.h"
#include "database/LifeToken.h"

#include <string>

namespace QN {

// Persistence of a storage (table QNStorage); also writes and counts the storage of pictures.
class StorageEntity : public Storage, public LifeToken {
public:
    ~StorageEntity() override = default;

    virtual void Load(long id) = 0;
    // Fills the object from the storage row of the picture.
    virtual void LoadForImage(long imageId) = 0;
    virtual void Save() = 0;
    // Pictures of any status on this storage; -1 when not stored.
    virtual int CountImages() = 0;
    // Puts the picture on this storage; false when this storage is not stored.
    virtual bool AssignImage(long imageId) = 0;
    // Pictures of any status on this storage whose overspill file name is that name; -1 when
    // not stored.
    virtual int CountImagesWithFileName(const std::string& fileName) = 0;
    virtual void Reload() = 0;
    virtual void Remove() = 0;
    virtual bool LoadAll() = 0;
    virtual bool Next() = 0;
};

} // namespace QN

using QN::StorageEntity;

#endif
