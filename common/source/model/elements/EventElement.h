#ifndef QN_CORE_EVENTELEMENT_H
#define QN_CORE_EVENTELEMENT_H

#include "model/elements/SeenUnseenElement.h"

namespace QN {

// Element of kind Event (an event shown in the picture).
class EventElement : public SeenUnseenElement {
public:
    EventElement();
};

} // namespace QN

using QN::EventElement;

#endif
