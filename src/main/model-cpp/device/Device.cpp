#include "src/main/model-cpp/device/Device.h"

#include "base/core/Object.h"
#include "src/main/cpp/core/Arguments.h"
#include "src/main/model-cpp/component/Component.h"
#include "src/main/model-cpp/component/EngineObjectNode.h"
#include "src/main/model-cpp/device/DeviceChainDelayLines.h"
#include "src/main/model-cpp/device/DeviceNode.h"

namespace mvr::core {

Device::~Device() = default;

void Device::doSetDeviceContents(Component* deviceContents) {
    // The replaced contents live until message 0 is queued: should they go with this change, the delete
    // record of their node follows the message that makes the device's node let go of it.
    base::core::SmartPtr<Component> replaced(getDeviceContents());
    DeviceBase::doSetDeviceContents(deviceContents);
    Component* contents = getDeviceContents();
    if (replaced.get() != contents)
        releaseNodeFromParent(replaced.get());
    // Without a node of its own the device has no one to tell; its node takes the contents' node when it
    // is built.
    if (!hasNode())
        return;
    EngineObjectNode* node = contents != nullptr ? contents->createEngineObjectNodeHierarchy() : nullptr;
    // Held by the device's node: should the contents go with the device, their node goes with its node.
    holdNodeInParent(node);
    sendMessage(DeviceNode::DEVICE_CONTENTS_MESSAGE, engine::Arguments::createWithPointer(node));
}

void Device::doSetDeviceContentsDelay(int32_t deviceContentsDelay) {
    DeviceBase::doSetDeviceContentsDelay(deviceContentsDelay);
    engine::Arguments* arguments = engine::Arguments::createWithInt(deviceContentsDelay);
    // The node takes the bypass and note delay lines with the message: the audio thread allocates nothing.
    if (nodeManager() != nullptr && dynamic_cast<DeviceNode*>(getNode()) != nullptr)
        arguments->addOwnedPointer(DeviceChainDelayLines::forInputLatency(deviceContentsDelay).release());
    sendMessage(DeviceNode::DEVICE_CONTENTS_DELAY_MESSAGE, arguments);
}

void Device::doSetEffectiveActive(bool effectiveActive) {
    DeviceBase::doSetEffectiveActive(effectiveActive);
    sendMessage(DeviceNode::EFFECTIVE_ACTIVE_MESSAGE, engine::Arguments::createWithBool(effectiveActive));
}

void Device::doSetHasNoteOutput(bool hasNoteOutput) {
    DeviceBase::doSetHasNoteOutput(hasNoteOutput);
    sendMessage(DeviceNode::HAS_NOTE_OUTPUT_MESSAGE, engine::Arguments::createWithBool(hasNoteOutput));
}

void Device::doSetHasAudioOutput(bool hasAudioOutput) {
    DeviceBase::doSetHasAudioOutput(hasAudioOutput);
    sendMessage(DeviceNode::HAS_AUDIO_OUTPUT_MESSAGE, engine::Arguments::createWithBool(hasAudioOutput));
}

} // namespace mvr::core
