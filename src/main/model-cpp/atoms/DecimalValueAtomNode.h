// The engine side of a continuous parameter: a one-channel, per-sample value buffer that the processors
// of a chunk read, holding the latest value from the model (clamped to the value type's range) as a
// constant for the chunk. Smoothing, automation playback and modulation join it with their issues.
//
// Threads: built on the "Object Manager" thread (also in place inside another node); messages,
// setCurrentValue and processing on the audio thread.
#pragma once

#include "src/main/cpp/port/AudioOutport.h"
#include "src/main/model-cpp/atoms/ValueAtomNode.h"

namespace engine {
class AudioBuffer;
class Context;
} // namespace engine

namespace mvr::core {

class DecimalValueAtom;

class alignas(64) DecimalValueAtomNode : public ValueAtomNode {
public:
    static constexpr uint32_t MAX_CHUNK_FRAMES = 1024;

    // From the atom's value and its value type's range.
    explicit DecimalValueAtomNode(DecimalValueAtom const* atom);
    // No atom behind it (or one read later): this initial value and no range.
    DecimalValueAtomNode(ValueAtom const* atom, float initialValue);

    void onMessage(unsigned int message, engine::Arguments const* arguments) override;
    engine::ProcessableAndProcessFunc chooseProcessFunc(engine::ProcessableOptions* options) override;
    engine::Outport* getOutport(unsigned int index) override;
    unsigned int getNumOutPorts() const override { return 1; }

    void processf(engine::Context const* context);
    // The value the output follows from the next chunk on (clamped to the range when there is one).
    void setCurrentValue(float value);
    float getCurrentValue() const { return mPublishedValue; }
    // The per-sample value of the chunk.
    engine::AudioBuffer const* getOutput() const { return mOutput.getBuffer(); }
    double getMin() const { return mMin; }
    double getMax() const { return mMax; }

private:
    float mPublishedValue;
    // The range of the value type; min == max means none.
    double mMin = 0.0;
    double mMax = 0.0;
    engine::AudioOutport mOutput;
};

} // namespace mvr::core
