#ifndef QN_DATABASE_OTHERELEMENTENTITY_H
#define QN_DATABASE_OTHERELEMENTENTITY_H

#include "model/elements/OtherElement.h"
#include "database/ElementEntity.h"

namespace QN {

// Persistence of an other element (QNElement and its language rows in QNOtherElement).
class OtherElementEntity : public ElementEntity<OtherElement> {
public:
    ~OtherElementEntity() override = default;
};

} // namespace QN

using QN::OtherElementEntity;

#endif
