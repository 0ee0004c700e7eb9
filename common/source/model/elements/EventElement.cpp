/*
 * Fixes the kind and kind name; SeenUnseenElement supplies the rest.
 */
#include "model/elements/EventElement.h"

namespace QN {

EventElement::EventElement() : SeenUnseenElement(EventKind, "Event") {}

} // namespace QN
