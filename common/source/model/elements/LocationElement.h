#ifndef QN_CORE_LOCATIONELEMENT_H
#define QN_CORE_LOCATIONELEMENT_H

#include "model/elements/SeenUnseenElement.h"

namespace QN {

// Element of kind Location (a location shown in the picture).
class LocationElement : public SeenUnseenElement {
public:
    LocationElement();
};

} // namespace QN

using QN::LocationElement;

#endif
