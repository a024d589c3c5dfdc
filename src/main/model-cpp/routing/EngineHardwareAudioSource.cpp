/*
 * Builds the node of a hardware input bus from the model's current state: channel count, routing,
 * meter node and the document's latency setting. Everything is set before the node is returned,
 * while only this thread can reach it.
 */
#include "src/main/model-cpp/routing/EngineHardwareAudioSource.h"

#include "model-gen/mavro_core/AudioBusType.h"
#include "src/main/model-cpp/analysis/VuMeterAtom.h"
#include "src/main/model-cpp/document/MavroDocument.h"
#include "src/main/model-cpp/routing/IoBusNodes.h"

namespace mvr::core {

uint32_t EngineHardwareAudioSource::getChannelCount() const {
    // Without a bus type the count is 0, and the node then outputs silence.
    return getAudioBusType() != nullptr ? IoBusNode::channelCountOf(getAudioBusType()->get()) : 0;
}

EngineObjectNode* EngineHardwareAudioSource::doCreateNode() {
    auto* node = new EngineHardwareAudioSourceNode(this, getChannelCount());
    node->setChannelRouting(getChannelRouting().data(), getChannelRouting().size());
    // The meter's node is part of this node and goes with it: the meter never retires it on its own.
    if (VuMeterAtom* meter = getVuMeter(); meter != nullptr && !meter->hasNode()) {
        if (EngineObjectNode* meterNode = meter->doCreateNode()) {
            EngineObject::assignNodeCreatedInPlace(meter, meterNode);
            node->setVuMeterNode(meterNode);
        }
    }
    // The nearest enclosing document decides; with none above, the node keeps its default of no
    // compensation.
    for (pindra::core::ModelObject* above = getParent(); above != nullptr; above = above->getParent()) {
        if (auto* document = dynamic_cast<MavroDocument*>(above)) {
            node->setCompensateLatencyForAudioRecording(document->getCompensateLatencyForAudioRecording());
            break;
        }
    }
    return node;
}

} // namespace mvr::core
