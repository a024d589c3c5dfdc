// The engine side of a continuous parameter: a one-channel, per-sample value buffer that the processors
// of a chunk read. Here it holds the published value as a constant for the chunk; smoothing, automation
// and modulation join it with the value atom's own runtime.
//
// Threads: built on the "Object Manager" thread (also in place inside another node); setCurrentValue and
// processing on the audio thread.
#pragma once

#include "src/main/cpp/port/AudioOutport.h"
#include "src/main/model-cpp/component/EngineObjectNode.h"

namespace engine {
class AudioBuffer;
class Context;
} // namespace engine

namespace mvr::core {

class alignas(64) DecimalValueAtomNode : public EngineObjectNode {
public:
    static constexpr uint32_t MAX_CHUNK_FRAMES = 1024;

    explicit DecimalValueAtomNode(EngineObject const* atom, float initialValue = 0.0f);

    engine::ProcessableAndProcessFunc chooseProcessFunc(engine::ProcessableOptions* options) override;
    engine::Outport* getOutport(unsigned int index) override;

    void processf(engine::Context const* context);
    // The value the output follows from the next chunk on.
    void setCurrentValue(float value) { mPublishedValue = value; }
    float getCurrentValue() const { return mPublishedValue; }
    // The per-sample value of the chunk.
    engine::AudioBuffer const* getOutput() const { return mOutput.getBuffer(); }

private:
    float mPublishedValue;
    engine::AudioOutport mOutput;
};

} // namespace mvr::core
