#ifndef QN_DATABASE_USAGEENTITY_H
#define QN_DATABASE_USAGEENTITY_H

#include "model/records/Usage.h"
#include "database/LifeToken.h"

namespace QN {

// Persistence of a usage (table QNUsage) together with the id of its picture.
class UsageEntity : public Usage, public LifeToken {
public:
    UsageEntity() : m_imageId(-1) {}
    ~UsageEntity() override = default;
    // Copies the record and the owning picture id.
    UsageEntity& operator=(const UsageEntity& other) = default;

    virtual void Load(long id) = 0;
    virtual void Save() = 0;
    virtual void Reload() = 0;
    virtual void Remove() = 0;
    virtual bool LoadForImage(long imageId) = 0;
    virtual bool Next() = 0;

    // The owning picture; -1 for none. Setting it does not mark the usage dirty.
    long GetImageId() const { return m_imageId; }
    void SetImageId(long imageId) { m_imageId = imageId; }

protected:
    UsageEntity(const UsageEntity& other) = default;

private:
    long m_imageId;
};

} // namespace QN

using QN::UsageEntity;

#endif
