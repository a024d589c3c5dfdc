/*
 * Holds one bool and publishes it as a single event at time 0, waking the processor when a value
 * is set and letting it switch itself off once a block finds nothing new.
 */
#include "src/main/cpp/processor/BoolAttributeProcessor.h"

#include "src/main/cpp/core/Arguments.h"
#include "src/main/include/engine/event/Events.h"

namespace engine {

namespace {

constexpr PortType BOOL_PARAMETER_PORT = 25;
constexpr unsigned int EVENT_CAPACITY = 8;

void append(DiscreteParameterOutport& outport, bool value) {
    BoolEvent event;
    event.time = 0;
    event.value = value;
    outport.getEventBuffer()->appendRecord(&event);
}

} // namespace

BoolAttributeProcessor::BoolAttributeProcessor(ProcessorSpecification const& spec, ProcessorEnvironment const&)
    : FixedPortsProcessor(spec), mOutport(BOOL_PARAMETER_PORT, EVENT_CAPACITY) {
    // Matches the initial mValue, so the outport holds a value before the first block runs.
    append(mOutport, false);
}

void BoolAttributeProcessor::onMessage(unsigned int id, Arguments const* arguments) {
    if (id == MESSAGE_SET_VALUE && arguments != nullptr && arguments->getCount() > 0)
        setValue(arguments->getBool(0));
}

// Setting the same value again still emits an event; of several calls before one block, just the
// last value is sent.
void BoolAttributeProcessor::setValue(bool value) {
    mValue = value;
    mChanged = true;
    if (isDisabled()) {
        setDisabled(false);
        reconfigureAndNotifyParent();
    }
}

// Audio thread.
void BoolAttributeProcessor::processf(Context const*) {
    mOutport.clear();
    if (mChanged) {
        mChanged = false;
        append(mOutport, mValue);
    } else if (!isDisabled()) {
        setDisabled(true);
        reconfigureAndNotifyParent();
    }
}

} // namespace engine
