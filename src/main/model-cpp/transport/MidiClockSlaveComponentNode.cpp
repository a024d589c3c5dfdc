#include "src/main/model-cpp/transport/MidiClockSlaveComponentNode.h"

#include "src/main/model-cpp/routing/DirectMidiNoteSource.h"
#include "src/main/cpp/core/Arguments.h"
#include "src/main/model-cpp/transport/MidiClockSlaveComponent.h"

namespace mvr::core {

MidiClockSlaveComponentNode::MidiClockSlaveComponentNode(MidiClockSlaveComponent const* component)
    : ComponentNode(component) {
    if (component == nullptr)
        return;
    mOffsetInMilliseconds = component->getOffsetInMilliseconds();
    if (DirectMidiNoteSource* source = component->getSelectedEngineSource())
        mSourceNode = source->createEngineObjectNode();
}

void MidiClockSlaveComponentNode::onMessage(unsigned int message, engine::Arguments const* arguments) {
    if (arguments == nullptr || arguments->getCount() < 1) {
        ComponentNode::onMessage(message, arguments);
        return;
    }
    switch (message) {
    case MidiClockSlaveComponent::SET_SELECTED_ENGINE_SOURCE:
        mSourceNode = static_cast<EngineObjectNode*>(arguments->getPointer(0));
        break;
    case MidiClockSlaveComponent::SET_OFFSET_IN_MILLISECONDS:
        mOffsetInMilliseconds = arguments->getDouble(0);
        break;
    case MidiClockSlaveComponent::SET_SMOOTHNESS:
        mSmoothness = arguments->getDouble(0);
        break;
    default:
        ComponentNode::onMessage(message, arguments);
        break;
    }
}

} // namespace mvr::core
