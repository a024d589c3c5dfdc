/*
 * Creates the meter's node and sends it peak-hold resets and channel-count changes.
 */
#include "src/main/model-cpp/atoms/VuMeterAtom.h"

#include "src/main/cpp/core/Arguments.h"
#include "src/main/model-cpp/atoms/VuMeterNode.h"

namespace mvr::core {

VuMeterAtom::~VuMeterAtom() = default;

void VuMeterAtom::tellEngineToResetPeakHoldValue() {
    sendMessage(VuMeterNode::RESET_PEAK_HOLD, new engine::Arguments());
}

void VuMeterAtom::doSetChannelCount(ChannelCount* channelCount) {
    VuMeterAtomBase::doSetChannelCount(channelCount);
    // Read after the base setter has run, so the message carries the new count as a plain number.
    sendMessage(VuMeterNode::SET_CHANNEL_COUNT, engine::Arguments::createWithInt(getNumChannels()));
}

EngineObjectNode* VuMeterAtom::doCreateNode() {
    return new VuMeterNode(this);
}

} // namespace mvr::core
