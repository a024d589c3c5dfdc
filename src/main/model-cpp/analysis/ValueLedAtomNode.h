// The node of a value LED (and of a gain-change meter): on the chunks the engine polls, writes the float32
// at 0 of its record: the first sample of its mono input, or with more than one voice the sum of the first
// samples of the inputs of the voices the root module has active; only when it moved by more than 0.002
// from the last value written. It starts at, and returns to when it stops, the atom's reset value (0.0,
// a gain-change meter 1.0). Built on the object-manager thread; audio thread afterwards.
#pragma once

#include "src/main/model-cpp/analysis/SharedMemoryAnalysisAtomNode.h"

#include <cstdint>

namespace engine {
class AudioOutport;
class Context;
} // namespace engine

namespace mvr::core {

class alignas(64) ValueLedAtomNode final : public SharedMemoryAnalysisAtomNode {
public:
    static constexpr engine::PortType MONO_AUDIO = 0;
    static constexpr uint64_t RECORD_BYTES = 4;
    static constexpr int MAX_VOICES = 128;
    static constexpr float THRESHOLD = 0.002f;

    ValueLedAtomNode(EngineObject const* atom, float resetValue);

    unsigned int getNumInPorts() const override { return 1; }
    engine::PortType getInPortType(unsigned int /*port*/) const override { return MONO_AUDIO; }
    // Voice inputs beyond the old count start unconnected; the node chooses again.
    void setNumVoices(int count) override;
    // Inport 0: the first voice's input.
    void connectInport(unsigned int index, engine::Outport const* outport) override;
    void connectVoiceInport(unsigned int index, unsigned int voice, engine::Outport const* outport) override;
    bool areInputsPolyphonic() const override { return mVoiceInputs > 1; }
    bool isAnyPortConnected() const;
    engine::ProcessableAndProcessFunc chooseProcessFunc(engine::ProcessableOptions* options) override;
    void stopProcessing() override;

    float getValue() const { return mValue; }
    float getResetValue() const { return mResetValue; }
    // Writes the value and remembers it as the last one written.
    void setSharedMemValue(float value);

    // Audio thread.
    void processf(engine::Context const* context);

private:
    engine::AudioOutport const* mInputs[MAX_VOICES] = {};
    int mVoiceInputs = 1;
    float mValue;
    float const mResetValue;
};

} // namespace mvr::core
