/*
 * Starts a touch with all three locations equal, so its first delta is zero.
 */
#include "engine/scene/Touch.h"

namespace qe {

void Touch::setTouchInfo(int id, Vec2 location) {
    id_ = id;
    location_ = previous_ = start_ = location;
}

EventListenerTouchOneByOne* EventListenerTouchOneByOne::create() {
    return createAutoreleased<EventListenerTouchOneByOne>();
}

}  // namespace qe
