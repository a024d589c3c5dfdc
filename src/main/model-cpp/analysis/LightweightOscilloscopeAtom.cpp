/*
 * Turns changes on the model side into messages for the oscilloscope's node. Allocation happens
 * here, so that the node only swaps pointers.
 */
#include "src/main/model-cpp/analysis/LightweightOscilloscopeAtom.h"

#include "src/main/cpp/core/Arguments.h"
#include "src/main/model-cpp/analysis/EngineSharedMemoryHelper.h"
#include "src/main/model-cpp/analysis/LightweightOscilloscopeNode.h"

namespace mvr::core {

LightweightOscilloscopeAtom::~LightweightOscilloscopeAtom() = default;

void LightweightOscilloscopeAtom::doSetSignalsCount(int32_t signalsCount) {
    LightweightOscilloscopeAtomBase::doSetSignalsCount(signalsCount);
    sendMessage(LightweightOscilloscopeNode::SET_SIGNALS_COUNT, engine::Arguments::createWithInt(signalsCount));
}

void LightweightOscilloscopeAtom::afterHelperAddressChanged() {
    // Checked before the ring is made: a message without a node is dropped, and the ring inside it
    // would then have no owner.
    if (!hasNode() || nodeManager() == nullptr)
        return;
    auto* helper = dynamic_cast<EngineSharedMemoryHelper*>(getEngineAnalysisHelper());
    LightweightOscilloscopeNode::Ring* ring =
        LightweightOscilloscopeNode::makeRing(helper != nullptr ? helper->getAvailableBytes() : 0);
    // Sent even when the ring is null, so that the node gives up the one sized for the old block.
    sendMessage(LightweightOscilloscopeNode::SET_RING, engine::Arguments::createWithPointer(ring));
}

EngineObjectNode* LightweightOscilloscopeAtom::doCreateNode() {
    return new LightweightOscilloscopeNode(this);
}

} // namespace mvr::core
