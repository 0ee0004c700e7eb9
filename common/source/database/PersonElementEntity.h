#ifndef QN_DATABASE_PERSONELEMENTENTITY_H
#define QN_DATABASE_PERSONELEMENTENTITY_H

#include "model/elements/PersonElement.h"
#include "database/ElementEntity.h"

namespace QN {

// Persistence of a person element (QNElement and its language rows in QNPersonElement).
class PersonElementEntity : public ElementEntity<PersonElement> {
public:
    ~PersonElementEntity() override = default;
};

} // namespace QN

using QN::PersonElementEntity;

#endif
