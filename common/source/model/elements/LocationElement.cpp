/*
 * Sets only kind and kind name; texts and languages are inherited.
 */
#include "model/elements/LocationElement.h"

namespace QN {

LocationElement::LocationElement() : SeenUnseenElement(LocationKind, "Location") {}

} // namespace QN
