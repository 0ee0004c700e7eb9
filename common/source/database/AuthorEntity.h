#ifndef QN_DATABASE_AUTHORENTITY_H
#define QN_DATABASE_AUTHORENTITY_H

#include "core/Author.h"
#include "database/LifeToken.h"

namespace QN {

// Persistence of an author (table QNAuthor) and its links to pictures. The listing
// operations fill a row cache that Next copies into the object one row at a time.
class AuthorEntity : public Author, public LifeToken {
public:
    ~AuthorEntity() override = default;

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

using QN::AuthorEntity;

#endif
