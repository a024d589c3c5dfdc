/*
 * Turns a port type code into a newly allocated port object: both factories walk the same
 * ascending code ranges and hand the caller a raw pointer that nothing here keeps. Each range test
 * relies on the smaller codes having returned already, so the order of the tests matters.
 */
#include "src/main/cpp/port/Ports.h"

#include "src/main/cpp/port/AudioInport.h"
#include "src/main/cpp/port/AudioOutport.h"
#include "src/main/cpp/port/EventInport.h"
#include "src/main/cpp/port/EventOutport.h"

namespace engine {

namespace {
constexpr unsigned int INITIAL_EVENT_CAPACITY = 64;
}

Inport* createInport(PortType type) {
    if (type <= 3)
        return new AudioInport();
    if (type <= 7)
        return new Audio64Inport();
    if (type <= 23)
        return new EventInport();
    // Code 25, for example, has failed the tests against 3, 7 and 23 and so ends here.
    if (type <= 28)
        return new DiscreteParameterInport();
    if (isVortaEventPort(type))
        return isVortaEventValuePort(type) ? new DiscreteParameterInport() : new EventInport();
    return nullptr;
}

Outport* createOutport(PortType type, unsigned int frames) {
    if (type <= 3)
        return new AudioOutport(frames, numChannels(type));
    if (type <= 7)
        return new Audio64Outport(frames, numChannels(type));
    if (type <= 23)
        return new EventOutport(type, INITIAL_EVENT_CAPACITY);
    if (type <= 28)
        return new DiscreteParameterOutport(type, INITIAL_EVENT_CAPACITY);
    if (isVortaEventPort(type)) {
        if (isVortaEventValuePort(type))
            return new DiscreteParameterOutport(type, INITIAL_EVENT_CAPACITY);
        return new EventOutport(type, INITIAL_EVENT_CAPACITY);
    }
    return nullptr;
}

} // namespace engine
