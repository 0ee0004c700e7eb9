/*
 * Passes EventKind and the text "Event" to the SeenUnseenElement base.
 */
#include "model/EventElement.h"

namespace QN {

EventElement::EventElement() : SeenUnseenElement(EventKind, "Event") {}

} // namespace QN
