#ifndef QN_DATABASE_ADDRESSENTITY_H
#define QN_DATABASE_ADDRESSENTITY_H

#include "database/LifeToken.h"

namespace QN {

// Persistence of a record with a postal address (Record: Author or Company, over an
// AddressRecord) and its links to pictures. The listing operations fill a row cache that Next
// copies into the object one row at a time.
template <class Record>
class AddressEntity : public Record, public LifeToken {
public:
    ~AddressEntity() override = default;

    virtual void Load(long id) = 0;
    virtual void Save() = 0;
    // Writes the link unless it exists; false for a record that is not stored.
    virtual bool LinkImage(long imageId) = 0;
    virtual bool UnlinkImage(long imageId) = 0;
    virtual bool UnlinkAllImages() = 0;
    // -1 for a record that is not stored.
    virtual int CountImages() = 0;
    virtual bool IsLinked(long imageId) = 0;
    virtual void Reload() = 0;
    // Deletes the row and its links; the id becomes -1.
    virtual void Remove() = 0;
    virtual bool LoadForImage(long imageId) = 0;
    virtual bool LoadAll() = 0;
    virtual bool Next() = 0;
};

} // namespace QN

#endif
