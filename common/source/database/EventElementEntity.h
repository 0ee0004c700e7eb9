#ifndef QN_DATABASE_EVENTELEMENTENTITY_H
#define QN_DATABASE_EVENTELEMENTENTITY_H

#include "model/elements/EventElement.h"
#include "database/ElementEntity.h"

namespace QN {

// Persistence of an event element (QNElement and its language rows in QNEventElement).
class EventElementEntity : public ElementEntity<EventElement> {
public:
    ~EventElementEntity() override = default;
};

} // namespace QN

using QN::EventElementEntity;

#endif
