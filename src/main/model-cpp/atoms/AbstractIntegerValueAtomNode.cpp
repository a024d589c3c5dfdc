/*
 * Holds a whole number on the engine side and gives it out once per chunk, as an event and as a
 * shared-memory record. Model messages set it directly, while controller moves are first mapped
 * into the range and pass through setFromController, which also reports them to the model. Both
 * only change mValue; readers of the outport see the result at the next processf.
 */
#include "src/main/model-cpp/atoms/AbstractIntegerValueAtomNode.h"

#include "src/main/cpp/core/Arguments.h"
#include "src/main/model-cpp/atoms/ValueAtom.h"
#include "src/main/model-cpp/sequencer/DiscreteAutomationLaneSequencerChain.h"
#include "src/main/model-cpp/sequencer/EnumAutomationEventSequencerProcessor.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace mvr::core {

AutomationLaneSequencerChainBase* AbstractIntegerValueAtomNode::createCompatibleSequencerChain() const {
    return new DiscreteAutomationLaneSequencerChain<EnumAutomationEventSequencerProcessor, AbstractIntegerValueAtomNode,
                                                    int>();
}

// A SET_VALUE with arguments ends here; one without them, like other messages, goes to the base
// class.
void AbstractIntegerValueAtomNode::onMessage(unsigned int message, engine::Arguments const* arguments) {
    if (message == ValueAtom::SET_VALUE && arguments != nullptr && arguments->getCount() > 0) {
        setIntegerValue(arguments->getInt(0));
        return;
    }
    ValueAtomNode::onMessage(message, arguments);
}

double AbstractIntegerValueAtomNode::getNormalizedValue(int32_t value) const {
    // In doubles: the whole int32 range does not fit a difference of int32s.
    double const width = double(mMax) - double(mMin);
    // With a range of 0 to 4, 3 gives 0.75 and an unknown item's -1 is clamped to 0. The width
    // test avoids dividing by zero.
    return width > 0 ? std::clamp((double(value) - double(mMin)) / width, 0.0, 1.0) : 0.0;
}

// Audio thread.
int32_t AbstractIntegerValueAtomNode::valueAt(double normalized) const {
    // Each value gets an equal slice of the travel: for 0 to 4 there are five steps, so 0.75 gives
    // floor(3.75) = 3. A position of 1.0 gives 5, which the clamp brings back to 4.
    double const steps = double(mMax) - double(mMin) + 1.0;
    double const value = std::clamp(double(mMin) + std::floor(steps * normalized), double(mMin), double(mMax));
    return int32_t(value);
}

void AbstractIntegerValueAtomNode::setNormalizedValueFromController(HardwareControlNode* control, double normalized) {
    setFromController(valueAt(normalized), control);
}

void AbstractIntegerValueAtomNode::adjustByStepsFromController(int steps, double min, double max,
                                                               HardwareControlNode* control) {
    // The control's normalized range, in steps of the value.
    int64_t const lower = valueAt(min);
    int64_t const upper = valueAt(max);
    // The sum is taken in 64 bits so that a large step cannot overflow int32. The upper bound is
    // applied last and wins if the two bounds cross.
    int64_t const moved = std::max(int64_t(mValue) + steps, lower);
    setFromController(int32_t(std::min(upper, std::min(int64_t(mMax), moved))), control);
}

void AbstractIntegerValueAtomNode::setFromController(int32_t value, HardwareControlNode* control) {
    // Without this test a control resting within one slice would report the same value again and
    // again.
    if (value == mValue)
        return;
    setIntegerValue(value);
    reportControllerValue(engine::Arguments::createWithInt(value), control);
}

engine::ProcessableAndProcessFunc AbstractIntegerValueAtomNode::chooseProcessFunc(engine::ProcessableOptions*) {
    return engine::ProcessableAndProcessFunc::of(this, &AbstractIntegerValueAtomNode::processf);
}

void AbstractIntegerValueAtomNode::processf(engine::Context const*) {
    mEvents.publish(mValue);
    if (void* record = getSharedMemoryValueLocation(sizeof(int32_t)))
        std::memcpy(record, &mValue, sizeof(int32_t));
}

} // namespace mvr::core
