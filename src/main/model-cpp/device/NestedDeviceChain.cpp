/*
 * Model side of a nested chain's settings. Each setter first stores the value through the base
 * class and then sends it as argument 0 of a message, which NestedDeviceChainNode::onMessage
 * applies on the audio thread. The latency message can also carry a prepared object.
 */
#include "src/main/model-cpp/device/NestedDeviceChain.h"

#include "src/main/cpp/core/Arguments.h"
#include "src/main/model-cpp/device/DeviceChainDelayLines.h"
#include "src/main/model-cpp/device/NestedDeviceChainNode.h"

namespace mvr::core {

EngineObjectNode* NestedDeviceChain::doCreateNode() {
    // The node reads its starting settings from this object in its constructor and init, so later
    // changes are what the messages have to bring.
    return new NestedDeviceChainNode(this);
}

void NestedDeviceChain::doSetIsForDrums(bool isForDrums) {
    NestedDeviceChainBase::doSetIsForDrums(isForDrums);
    sendMessage(SET_IS_FOR_DRUMS, engine::Arguments::createWithBool(isForDrums));
}

void NestedDeviceChain::doSetHasDedicatedNoteInput(bool hasDedicatedNoteInput) {
    NestedDeviceChainBase::doSetHasDedicatedNoteInput(hasDedicatedNoteInput);
    sendMessage(SET_HAS_DEDICATED_NOTE_INPUT, engine::Arguments::createWithBool(hasDedicatedNoteInput));
}

void NestedDeviceChain::doSetPlayNote(int32_t note) {
    NestedDeviceChainBase::doSetPlayNote(note);
    sendMessage(SET_PLAY_NOTE, engine::Arguments::createWithInt(note));
}

void NestedDeviceChain::doSetActive(bool active) {
    NestedDeviceChainBase::doSetActive(active);
    sendMessage(SET_ACTIVE, engine::Arguments::createWithBool(active));
}

void NestedDeviceChain::doSetCompensationLatencyInSamples(int32_t samples) {
    NestedDeviceChainBase::doSetCompensationLatencyInSamples(samples);
    engine::Arguments* arguments = engine::Arguments::createWithInt(samples);
    // A chain node takes the new input delay lines with the message, so that the audio thread allocates
    // nothing for them.
    if (nodeManager() != nullptr && dynamic_cast<NestedDeviceChainNode*>(getNode()) != nullptr)
        arguments->addOwnedPointer(DeviceChainDelayLines::forInputLatency(samples).release());
    sendMessage(SET_COMPENSATION_LATENCY, arguments);
}

void NestedDeviceChain::doSetFilterNoteChannel(int32_t channel) {
    NestedDeviceChainBase::doSetFilterNoteChannel(channel);
    sendMessage(SET_FILTER_NOTE_CHANNEL, engine::Arguments::createWithInt(channel));
}

void NestedDeviceChain::doSetOverrideNoteChannel(int32_t channel) {
    NestedDeviceChainBase::doSetOverrideNoteChannel(channel);
    sendMessage(SET_OVERRIDE_NOTE_CHANNEL, engine::Arguments::createWithInt(channel));
}

} // namespace mvr::core
