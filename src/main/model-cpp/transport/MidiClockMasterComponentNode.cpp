#include "src/main/model-cpp/transport/MidiClockMasterComponentNode.h"

#include "src/main/model-cpp/routing/SelectableNoteSource.h"
#include "src/main/cpp/core/Arguments.h"
#include "src/main/model-cpp/transport/MidiClockMasterComponent.h"

namespace mvr::core {

MidiClockMasterComponentNode::MidiClockMasterComponentNode(MidiClockMasterComponent const* component)
    : ComponentNode(component) {
    if (component == nullptr)
        return;
    mOffsetInMilliseconds = component->getOffsetInMilliseconds();
    mSongPositionPointer = component->getEnableSongPositionPointer();
    mStartStop = component->getEnableStartStop();
    if (SelectableNoteSourceBase* source = component->getSourceToPull())
        mSourceNode = source->createEngineObjectNode();
}

// The source belongs to the component, so its node goes with this one.
MidiClockMasterComponentNode::~MidiClockMasterComponentNode() {
    delete mSourceNode;
}

void MidiClockMasterComponentNode::onMessage(unsigned int message, engine::Arguments const* arguments) {
    if (arguments == nullptr || arguments->getCount() < 1) {
        ComponentNode::onMessage(message, arguments);
        return;
    }
    switch (message) {
    case MidiClockMasterComponent::SET_OFFSET_IN_MILLISECONDS:
        mOffsetInMilliseconds = arguments->getDouble(0);
        break;
    case MidiClockMasterComponent::SET_ENABLE_SONG_POSITION_POINTER:
        mSongPositionPointer = arguments->getBool(0);
        break;
    case MidiClockMasterComponent::SET_ENABLE_START_STOP:
        mStartStop = arguments->getBool(0);
        break;
    default:
        ComponentNode::onMessage(message, arguments);
        break;
    }
}

} // namespace mvr::core
