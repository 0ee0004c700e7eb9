#ifndef QN_DATABASE_ELEMENTENTITY_H
#define QN_DATABASE_ELEMENTENTITY_H

#include "database/LifeToken.h"

namespace QN {

// The persistence shape shared by the five element kinds: the kind's class with the id of the
// owning picture and the operations that store, remove and list elements. Kind is one of
// PersonElement, EventElement, LocationElement, OtherElement, CommentElement.
template <class Kind>
class ElementEntity : public Kind, public LifeToken {
public:
    ElementEntity() : m_imageId(-1) { Kind::Reset(); }
    ~ElementEntity() override = default;
    // The kind's assignment only: the caller copies the owning picture id itself.
    ElementEntity& operator=(const ElementEntity& other)
    {
        Kind::operator=(other);
        return *this;
    }

    // The kind's reset (no languages, id -1, dirty), then no owning picture.
    void Reset() override
    {
        Kind::Reset();
        m_imageId = -1;
    }
    // Stores nothing while the owning picture id is below 1.
    virtual void Save() = 0;
    virtual void Remove() = 0;
    // Lists the elements of the kind that belong to the picture; Next copies them in.
    virtual bool LoadForImage(long imageId) = 0;
    virtual bool Next() = 0;

    // The owning picture; -1 for none. Setting it does not mark the element dirty.
    long GetImageId() const { return m_imageId; }
    void SetImageId(long imageId) { m_imageId = imageId; }

protected:
    ElementEntity(const ElementEntity& other) : Kind(other), m_imageId(other.m_imageId) {}

private:
    long m_imageId;
};

} // namespace QN

using QN::ElementEntity;

#endif
