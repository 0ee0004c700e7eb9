/*
 * Constructs event elements, passing their kind and name to SeenUnseenElement.
 */
#include "core/EventElement.h"

namespace QN {

EventElement::EventElement() : SeenUnseenElement(EventKind, "Event") {}

} // namespace QN
