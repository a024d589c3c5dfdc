#include "src/main/model-cpp/analysis/VuMeterAtom.h"

#include "src/main/cpp/NodeManager.h"
#include "src/main/cpp/core/Arguments.h"
#include "src/main/model-cpp/analysis/VuMeterNode.h"

namespace mvr::core {

VuMeterAtom::~VuMeterAtom() = default;

void VuMeterAtom::tellEngineToResetPeakHoldValue() {
    // An empty block from the argument pool, handed to the node manager with the message; without a
    // node it goes back to the pool.
    auto* arguments = new engine::Arguments();
    NodeManager* manager = hasNode() ? nodeManager() : nullptr;
    if (manager == nullptr) {
        delete arguments;
        return;
    }
    manager->sendMessageToNode(getNode(), VuMeterNode::RESET_PEAK_HOLD, arguments);
}

void VuMeterAtom::doSetChannelCount(ChannelCount* channelCount) {
    VuMeterAtomBase::doSetChannelCount(channelCount);
    sendMessage(VuMeterNode::SET_CHANNEL_COUNT, engine::Arguments::createWithInt(getNumChannels()));
}

EngineObjectNode* VuMeterAtom::doCreateNode() {
    return new VuMeterNode(this);
}

} // namespace mvr::core
