#include "src/main/model-cpp/transport/MidiTimecodeComponentNode.h"

#include "src/main/model-cpp/routing/SelectableNoteSource.h"
#include "src/main/cpp/core/Arguments.h"
#include "src/main/model-cpp/transport/MidiTimecodeComponent.h"

namespace mvr::core {

MidiTimecodeComponentNode::MidiTimecodeComponentNode(MidiTimecodeComponent const* component)
    : ComponentNode(component) {
    if (component == nullptr)
        return;
    mRateNumber = component->getRateNumber();
    mFramesPerSecond = MidiTimecodeComponent::getFpsD(mRateNumber);
    mWholeFramesPerSecond = MidiTimecodeComponent::getFpsI(mRateNumber);
    if (SelectableNoteSourceBase* source = component->getSourceToPull())
        mSourceNode = source->createEngineObjectNode();
}

// The source belongs to the component, so its node goes with this one.
MidiTimecodeComponentNode::~MidiTimecodeComponentNode() {
    delete mSourceNode;
}

void MidiTimecodeComponentNode::onMessage(unsigned int message, engine::Arguments const* arguments) {
    if (message != MidiTimecodeComponent::SET_MIDI_TIMECODE_RATE || arguments == nullptr || arguments->getCount() < 3) {
        ComponentNode::onMessage(message, arguments);
        return;
    }
    mFramesPerSecond = arguments->getDouble(0);
    mWholeFramesPerSecond = arguments->getInt(1);
    mRateNumber = arguments->getInt(2);
}

} // namespace mvr::core
