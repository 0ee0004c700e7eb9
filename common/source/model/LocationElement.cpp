/*
 * Passes LocationKind and the text "Location" to the SeenUnseenElement base.
 */
#include "model/LocationElement.h"

namespace QN {

LocationElement::LocationElement() : SeenUnseenElement(LocationKind, "Location") {}

} // namespace QN
