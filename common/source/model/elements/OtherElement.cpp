/*
 * Passes its kind and name to SeenUnseenElement, which does the work.
 */
#include "model/elements/OtherElement.h"

namespace QN {

OtherElement::OtherElement() : SeenUnseenElement(OtherKind, "Other") {}

} // namespace QN
