#include "src/main/model-cpp/analysis/LightweightOscilloscopeAtom.h"

#include "src/main/cpp/core/Arguments.h"
#include "src/main/model-cpp/analysis/LightweightOscilloscopeNode.h"

namespace mvr::core {

LightweightOscilloscopeAtom::~LightweightOscilloscopeAtom() = default;

void LightweightOscilloscopeAtom::doSetSignalsCount(int32_t signalsCount) {
    LightweightOscilloscopeAtomBase::doSetSignalsCount(signalsCount);
    sendMessage(LightweightOscilloscopeNode::SET_SIGNALS_COUNT, engine::Arguments::createWithInt(signalsCount));
}

EngineObjectNode* LightweightOscilloscopeAtom::doCreateNode() {
    return new LightweightOscilloscopeNode(this);
}

} // namespace mvr::core
