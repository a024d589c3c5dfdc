/*
 * Holds a switch on the engine side and publishes it each chunk as a bool event and a
 * shared-memory record. Messages and controller moves change mValue, and processf carries it
 * outward. Only controller changes are reported back to the model, since messages already come
 * from there.
 */
#include "src/main/model-cpp/atoms/BooleanValueAtomNode.h"

#include "src/main/cpp/core/Arguments.h"
#include "src/main/model-cpp/atoms/BooleanValueAtom.h"
#include "src/main/model-cpp/sequencer/BoolAutomationEventSequencerProcessor.h"
#include "src/main/model-cpp/sequencer/DiscreteAutomationLaneSequencerChain.h"

#include <cstring>

namespace mvr::core {

namespace {

constexpr engine::PortType BOOL_EVENTS = 25;

} // namespace

// A null atom gives a switch that is off, with the 0.5 threshold. mEvents is built from mValue, so
// mValue must stay declared before it in the class.
BooleanValueAtomNode::BooleanValueAtomNode(BooleanValueAtom const* atom)
    : ControlledValueAtomNode(atom), mValue(atom != nullptr && atom->getValue()), mEvents(BOOL_EVENTS, mValue),
      mModulationThreshold(atom != nullptr && atom->shouldSwitchDirectlyOnModulation() ? 0.0001f : 0.5f) {}

bool BooleanValueAtomNode::getResultWithModulation(bool value, float modulation) const {
    // The thresholds themselves count as reached in both directions: with 0.5, a modulation of
    // exactly 0.5 turns an off switch on, and exactly -0.5 turns an on switch off.
    return value ? modulation > -mModulationThreshold : modulation >= mModulationThreshold;
}

AutomationLaneSequencerChainBase* BooleanValueAtomNode::createCompatibleSequencerChain() const {
    return new DiscreteAutomationLaneSequencerChain<BoolAutomationEventSequencerProcessor, BooleanValueAtomNode,
                                                    bool>();
}

void BooleanValueAtomNode::onMessage(unsigned int message, engine::Arguments const* arguments) {
    if (message == ValueAtom::SET_VALUE && arguments != nullptr && arguments->getCount() > 0) {
        // Only the first argument is read; the preset flag that the atom adds behind it is not
        // used here.
        setBooleanValue(arguments->getBool(0));
        return;
    }
    ValueAtomNode::onMessage(message, arguments);
}

// Audio thread.
void BooleanValueAtomNode::setNormalizedValueFromController(HardwareControlNode* control, double normalized) {
    setFromController(normalized >= 0.5, control);
}

void BooleanValueAtomNode::adjustByStepsFromController(int steps, double, double, HardwareControlNode* control) {
    // On counts as 1 and off as 0: on with -1 gives 0, so off, and off with +1 gives 1, so on.
    // Zero steps keep the state, and the control's range plays no part.
    setFromController(int(mValue) + steps > 0, control);
}

void BooleanValueAtomNode::setFromController(bool value, HardwareControlNode* control) {
    if (value == mValue)
        return;
    setBooleanValue(value);
    reportControllerValue(engine::Arguments::createWithBool(value), control);
}

engine::ProcessableAndProcessFunc BooleanValueAtomNode::chooseProcessFunc(engine::ProcessableOptions*) {
    return engine::ProcessableAndProcessFunc::of(this, &BooleanValueAtomNode::processf);
}

void BooleanValueAtomNode::processf(engine::Context const*) {
    mEvents.publish(mValue);
    // The record is a four-byte 0 or 1, not a bool, so its size does not depend on the compiler.
    int32_t const value = mValue ? 1 : 0;
    if (void* record = getSharedMemoryValueLocation(sizeof(int32_t)))
        std::memcpy(record, &value, sizeof(int32_t));
}

} // namespace mvr::core
