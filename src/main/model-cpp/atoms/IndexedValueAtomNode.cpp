#include "src/main/model-cpp/atoms/IndexedValueAtomNode.h"

#include "src/main/cpp/core/Arguments.h"
#include "src/main/model-cpp/atoms/IndexedValueAtom.h"
#include "src/main/model-cpp/sequencer/DiscreteAutomationLaneSequencerChain.h"
#include "src/main/model-cpp/sequencer/EnumAutomationEventSequencerProcessor.h"

#include <cstring>

namespace mvr::core {

IndexedValueAtomNode::IndexedValueAtomNode(IndexedValueAtom const* atom) : ValueAtomNode(atom) {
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

engine::ProcessableAndProcessFunc IndexedValueAtomNode::chooseProcessFunc(engine::ProcessableOptions*) {
    return engine::ProcessableAndProcessFunc::of(this, &IndexedValueAtomNode::processf);
}

void IndexedValueAtomNode::processf(engine::Context const*) {
    mEvents.publish(mValue);
    if (void* record = getSharedMemoryValueLocation(sizeof(int32_t)))
        std::memcpy(record, &mValue, sizeof(int32_t));
}

} // namespace mvr::core
