#ifndef QN_DATABASE_LOCATIONELEMENTENTITY_H
#define QN_DATABASE_LOCATIONELEMENTENTITY_H

#include "model/elements/LocationElement.h"
#include "database/ElementEntity.h"

namespace QN {

// Persistence of a location element (QNElement and its language rows in QNLocationElement).
class LocationElementEntity : public ElementEntity<LocationElement> {
public:
    ~LocationElementEntity() override = default;
};

} // namespace QN

using QN::LocationElementEntity;

#endif
