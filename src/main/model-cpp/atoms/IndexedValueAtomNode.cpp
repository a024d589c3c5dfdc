#include "src/main/model-cpp/atoms/IndexedValueAtomNode.h"

#include "src/main/cpp/core/Arguments.h"
#include "src/main/model-cpp/atoms/IndexedValueAtom.h"
#include "src/main/model-cpp/sequencer/DiscreteAutomationLaneSequencerChain.h"
#include "src/main/model-cpp/sequencer/EnumAutomationEventSequencerProcessor.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace mvr::core {

IndexedValueAtomNode::IndexedValueAtomNode(IndexedValueAtom const* atom) : ControlledValueAtomNode(atom) {
    if (atom == nullptr)
        return;
    int32_t const count = atom->getItemCount();
    mMax = count < 1 ? 0 : count - 1;
    mValue = atom->getItemIndexWithId(atom->getValue());
    mEvents.publish(mValue);
}

AutomationLaneSequencerChainBase* IndexedValueAtomNode::createCompatibleSequencerChain() const {
    return new DiscreteAutomationLaneSequencerChain<EnumAutomationEventSequencerProcessor, IndexedValueAtomNode, int>();
}

void IndexedValueAtomNode::onMessage(unsigned int message, engine::Arguments const* arguments) {
    if (message == ValueAtom::SET_VALUE && arguments != nullptr && arguments->getCount() > 0) {
        setIntegerValue(arguments->getInt(0));
        return;
    }
    ValueAtomNode::onMessage(message, arguments);
}

double IndexedValueAtomNode::getNormalizedValue() const {
    return mMax > 0 ? std::clamp(double(mValue) / double(mMax), 0.0, 1.0) : 0.0;
}

// Audio thread.
void IndexedValueAtomNode::setNormalizedValueFromController(HardwareControlNode* control, double normalized) {
    auto const index = int32_t(std::floor(double(mMax + 1) * normalized));
    setFromController(std::clamp(index, int32_t(0), mMax), control);
}

void IndexedValueAtomNode::adjustByStepsFromController(int steps, double min, double max,
                                                       HardwareControlNode* control) {
    // The control's normalized range, in items.
    double const count = double(mMax + 1);
    int32_t const lower = std::clamp(int32_t(std::floor(min * count)), int32_t(0), mMax);
    int32_t const upper = std::clamp(int32_t(std::floor(max * count)), int32_t(0), mMax);
    int64_t const moved = std::max(int64_t(mValue) + steps, int64_t(lower));
    setFromController(int32_t(std::min(int64_t(upper), std::min(int64_t(mMax), moved))), control);
}

void IndexedValueAtomNode::setFromController(int32_t value, HardwareControlNode* control) {
    if (value == mValue)
        return;
    setIntegerValue(value);
    reportControllerValue(engine::Arguments::createWithInt(value), control);
}

engine::ProcessableAndProcessFunc IndexedValueAtomNode::chooseProcessFunc(engine::ProcessableOptions*) {
    return engine::ProcessableAndProcessFunc::of(this, &IndexedValueAtomNode::processf);
}

void IndexedValueAtomNode::processf(engine::Context const*) {
    mEvents.publish(mValue);
    if (void* record = getSharedMemoryValueLocation(sizeof(int32_t)))
        std::memcpy(record, &mValue, sizeof(int32_t));
}

} // namespace mvr::core
