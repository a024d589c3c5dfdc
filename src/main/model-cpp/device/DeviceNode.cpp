#include "src/main/model-cpp/device/DeviceNode.h"

#include "src/main/cpp/core/Arguments.h"
#include "src/main/model-cpp/device/Device.h"

namespace mvr::core {

DeviceNode::DeviceNode(Device const* device, bool producesAudio, bool producesNotes)
    : ComponentNode(device), mProducesAudio(producesAudio), mProducesNotes(producesNotes) {}

DeviceNode::~DeviceNode() = default;

void DeviceNode::init() {
    ComponentNode::init();
    auto const* device = static_cast<Device const*>(getModelObject());
    mContentsDelay = device->getDeviceContentsDelay();
    if (Component* contents = device->getDeviceContents())
        mContentsNode = contents->createEngineObjectNodeHierarchy();
}

void DeviceNode::onMessage(unsigned int message, engine::Arguments const* arguments) {
    auto flag = [arguments] { return arguments != nullptr && arguments->getCount() >= 1 && arguments->getBool(0); };
    switch (message) {
    case DEVICE_CONTENTS_MESSAGE:
        mContentsNode = arguments != nullptr ? static_cast<EngineObjectNode*>(arguments->getPointer(0)) : nullptr;
        break;
    case DEVICE_CONTENTS_DELAY_MESSAGE:
        mContentsDelay = arguments != nullptr ? arguments->getInt(0) : 0;
        break;
    case EFFECTIVE_ACTIVE_MESSAGE:
        mActive = flag();
        activeChanged();
        break;
    case HAS_AUDIO_OUTPUT_MESSAGE:
        mProducesAudio = flag();
        break;
    case HAS_NOTE_OUTPUT_MESSAGE:
        mProducesNotes = flag();
        break;
    default:
        ComponentNode::onMessage(message, arguments);
        break;
    }
}

void DeviceNode::connectChainInputs(engine::AudioOutport const* audio, engine::EventOutport const* notes) {
    mChainAudioInput = audio;
    mChainNoteInput = notes;
}

void DeviceNode::setInputHasRelevantData(int input, bool hasData) {
    if (auto* contents = dynamic_cast<ComponentNode*>(mContentsNode))
        contents->setInputHasRelevantData(input, hasData);
}

bool DeviceNode::updateChainInputRelevance(bool audio, bool notes) {
    if (mChainRelevanceGiven && audio == mChainAudioRelevant && notes == mChainNotesRelevant)
        return false;
    mChainRelevanceGiven = true;
    mChainAudioRelevant = audio;
    mChainNotesRelevant = notes;
    return true;
}

void DeviceNode::activeChanged() {
    if (mActive)
        startProcessing();
    else
        stopProcessing();
}

} // namespace mvr::core
