#ifndef QN_DATABASE_LIMITENTITY_H
#define QN_DATABASE_LIMITENTITY_H

#include "model/records/Limit.h"
#include "database/LifeToken.h"

namespace QN {

// Persistence of a usage limit (table QNLimit) together with the id of its picture.
class LimitEntity : public Limit, public LifeToken {
public:
    LimitEntity() : m_imageId(-1) {}
    ~LimitEntity() override = default;

    // The limit's own reset, then no owning picture.
    void Reset() override
    {
        Limit::Reset();
        m_imageId = -1;
    }
    virtual void Save() = 0;
    virtual void Remove() = 0;
    virtual bool LoadForImage(long imageId) = 0;
    virtual bool Next() = 0;

    // The owning picture; -1 for none. Setting it does not mark the limit dirty.
    long GetImageId() const { return m_imageId; }
    void SetImageId(long imageId) { m_imageId = imageId; }

private:
    long m_imageId;
};

} // namespace QN

using QN::LimitEntity;

#endif
