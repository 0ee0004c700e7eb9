#ifndef QN_CORE_OTHERELEMENT_H
#define QN_CORE_OTHERELEMENT_H

#include "model/elements/SeenUnseenElement.h"

namespace QN {

// Element of kind Other (some other thing shown in the picture).
class OtherElement : public SeenUnseenElement {
public:
    OtherElement();
};

} // namespace QN

using QN::OtherElement;

#endif
