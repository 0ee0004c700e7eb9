#ifndef QN_DATABASE_AUTHORENTITY_H
#define QN_DATABASE_AUTHORENTITY_H

#include "model/records/Author.h"
#include "database/AddressEntity.h"

namespace QN {

// Persistence of an author (table QNAuthor) and its links to pictures (see AddressEntity).
class AuthorEntity : public AddressEntity<Author> {
public:
    ~AuthorEntity() override = default;
};

} // namespace QN

using QN::AuthorEntity;

#endif
