#include "src/main/model-cpp/atoms/DecimalValueAtomNode.h"

#include "src/main/cpp/dsp/AudioBuffer.h"

namespace mvr::core {

DecimalValueAtomNode::DecimalValueAtomNode(EngineObject const* atom, float initialValue)
    : EngineObjectNode(atom), mPublishedValue(initialValue), mOutput(MAX_CHUNK_FRAMES, 1) {
    mOutput.getBuffer()->afterCompressedWrite<1>(&initialValue);
}

engine::ProcessableAndProcessFunc DecimalValueAtomNode::chooseProcessFunc(engine::ProcessableOptions*) {
    return engine::ProcessableAndProcessFunc::of(this, &DecimalValueAtomNode::processf);
}

engine::Outport* DecimalValueAtomNode::getOutport(unsigned int) {
    return &mOutput;
}

void DecimalValueAtomNode::processf(engine::Context const*) {
    float const value = mPublishedValue;
    mOutput.getBuffer()->afterCompressedWrite<1>(&value);
}

} // namespace mvr::core
