#ifndef QN_DATABASE_GROUPENTITY_H
#define QN_DATABASE_GROUPENTITY_H

#include "model/records/Group.h"
#include "database/LifeToken.h"

#include <atomic>
#include <utility>
#include <vector>

namespace QN {

// Persistence of a group (table QNGroup) and its links to pictures.
class GroupEntity : public Group, public LifeToken {
public:
    // Group id and the number of its accepted pictures.
    using ImageCount = std::pair<long, unsigned>;

    ~GroupEntity() override = default;

    virtual void Load(long id) = 0;
    virtual void Save() = 0;
    virtual bool LinkImage(long imageId) = 0;
    virtual bool UnlinkImage(long imageId) = 0;
    virtual bool IsLinked(long imageId) = 0;
    virtual bool UnlinkAllImages() = 0;
    virtual int CountImages() = 0;
    virtual void Reload() = 0;
    virtual void Remove() = 0;
    virtual bool LoadForImage(long imageId) = 0;
    virtual bool LoadAll() = 0;
    virtual bool Next() = 0;
    // Groups without accepted pictures do not appear. With a stop flag (a count on a worker)
    // the statement runs on a connection of its own, without the database mutex, where one can
    // be opened, and fails (QNDatabaseException 16) once the flag is true.
    virtual std::vector<ImageCount> GetImageCountsPerGroup(const std::atomic<bool>* stop = nullptr) = 0;
};

} // namespace QN

using QN::GroupEntity;

#endif
