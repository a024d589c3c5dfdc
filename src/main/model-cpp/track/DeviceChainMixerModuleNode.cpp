/*
 * Puts an OR processor between the strip's own mute and its sends. The constructor queues the
 * binding to the track, init builds the OR with a working default, and assignToTrackMute later
 * replaces one input.
 */
#include "src/main/model-cpp/track/DeviceChainMixerModuleNode.h"

#include "src/main/model-cpp/track/BindToTrackRunnable.h"
#include "src/main/model-cpp/track/DeviceChainMixerModule.h"

namespace mvr::core {

namespace {

constexpr engine::PortType BOOL_EVENTS = 25;

} // namespace

DeviceChainMixerModuleNode::DeviceChainMixerModuleNode(DeviceChainMixerModule* module) : MixerModuleNode(module) {
    BindToTrackRunnable::queueFor(module);
}

DeviceChainMixerModuleNode::~DeviceChainMixerModuleNode() = default;

void DeviceChainMixerModuleNode::init() {
    // Made before the base init, so that a call to the virtual getEffectiveSendMute during it
    // already returns the OR.
    mSendMute = engine::createProcessor<engine::BoolOrProcessor>(engine::portList(BOOL_EVENTS, BOOL_EVENTS),
                                                                 engine::portList(BOOL_EVENTS));
    MixerModuleNode::init();
    // The qualified call skips the override, which would return the OR itself and connect it to
    // its own output.
    engine::Outport* ownMute = MixerModuleNode::getEffectiveSendMute()->getOutport(0);
    mSendMute->connectInport(0, ownMute);
    // With the same source on both inputs the OR passes it on unchanged.
    mSendMute->connectInport(1, ownMute);
    mSendMute->setParentProcessable(this);
}

engine::Processable* DeviceChainMixerModuleNode::getEffectiveSendMute() {
    // Before init the sends read the chain's own mute.
    return mSendMute ? static_cast<engine::Processable*>(mSendMute.get()) : MixerModuleNode::getEffectiveSendMute();
}

void DeviceChainMixerModuleNode::assignToTrackMute(MixerModuleNode* trackMixer) {
    if (trackMixer == nullptr || !mSendMute)
        return;
    mSendMute->connectInport(1, trackMixer->getEffectiveSendMute()->getOutport(0));
}

// Audio thread.
void DeviceChainMixerModuleNode::processEffectiveSendMute(engine::Context const* context) {
    mSendMute->process(context);
}

} // namespace mvr::core
