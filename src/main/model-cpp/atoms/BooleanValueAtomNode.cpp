#include "src/main/model-cpp/atoms/BooleanValueAtomNode.h"

#include "src/main/cpp/core/Arguments.h"
#include "src/main/model-cpp/atoms/BooleanValueAtom.h"

#include <cstring>

namespace mvr::core {

namespace {

constexpr engine::PortType BOOL_EVENTS = 25;

} // namespace

BooleanValueAtomNode::BooleanValueAtomNode(BooleanValueAtom const* atom)
    : ValueAtomNode(atom), mValue(atom != nullptr && atom->getValue()), mEvents(BOOL_EVENTS, mValue),
      mModulationThreshold(atom != nullptr && atom->followsSmallModulation() ? 0.0001f : 0.5f) {}

bool BooleanValueAtomNode::getResultWithModulation(bool value, float modulation) const {
    return value ? modulation > -mModulationThreshold : modulation >= mModulationThreshold;
}

void BooleanValueAtomNode::onMessage(unsigned int message, engine::Arguments const* arguments) {
    if (message == ValueAtom::SET_VALUE && arguments != nullptr && arguments->getCount() > 0) {
        setBooleanValue(arguments->getBool(0));
        return;
    }
    ValueAtomNode::onMessage(message, arguments);
}

engine::ProcessableAndProcessFunc BooleanValueAtomNode::chooseProcessFunc(engine::ProcessableOptions*) {
    return engine::ProcessableAndProcessFunc::of(this, &BooleanValueAtomNode::processf);
}

void BooleanValueAtomNode::processf(engine::Context const*) {
    mEvents.publish(mValue);
    int32_t const value = mValue ? 1 : 0;
    if (void* record = getSharedMemoryValueLocation(sizeof(int32_t)))
        std::memcpy(record, &value, sizeof(int32_t));
}

} // namespace mvr::core
