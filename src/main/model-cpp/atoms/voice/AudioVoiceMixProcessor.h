// What the voice sum and the voice combiner share: one processor for all voices (a polyphony reducer
// sized by the environment's voice count), audio inport 0 of every voice, one audio outport, the
// module's voice states read through the node, and a mix buffer made at construction so that the audio
// thread allocates nothing. Audio thread after construction.
#pragma once

#include "src/main/cpp/processor/PolyphonicReducerProcessor.h"
#include "src/main/model-cpp/component/SleepState.h"

#include <vector>

namespace engine {
class AudioBuffer;
class AudioOutport;
} // namespace engine

namespace mvr::core {
class AbstractAtomNode;
class GenericModuleNodeVoiceMask;
} // namespace mvr::core

namespace mvr::common_atoms {

class AudioVoiceMixProcessor : public engine::PolyphonicReducerProcessor {
public:
    AudioVoiceMixProcessor(engine::ProcessorSpecification const& spec, engine::ProcessorEnvironment const& env);

    void setNode(mvr::core::AbstractAtomNode* node) { mNode = node; }
    mvr::core::AbstractAtomNode* getNode() const { return mNode; }
    engine::ProcessableAndProcessFunc chooseProcessFunc(engine::ProcessableOptions* options) override;
    virtual void processf(engine::Context const* context) = 0;

protected:
    mvr::core::GenericModuleNodeVoiceMask* voiceMask() const;
    // Awake for every voice when there is no voice mask (outside a modular root module).
    mvr::core::SleepState voiceState(int voice) const;
    // The voice's input on port, or null when unconnected.
    engine::AudioBuffer const* voiceInput(unsigned int port, unsigned int voice);
    engine::AudioBuffer* output();
    unsigned int outputChannels() const { return mChannels; }

    // The mix of a chunk: cleared, then voices added plainly or through a mono envelope, then written
    // (or silence when nothing was added).
    void beginMix(unsigned int frames);
    void addToMix(engine::AudioBuffer const& input, float const* envelope);
    void endMix();
    float* envelope() { return mEnvelope.data(); }

private:
    mvr::core::AbstractAtomNode* mNode = nullptr;
    unsigned int mChannels = 0;
    unsigned int mFrames = 0;
    bool mWritten = false;
    std::vector<float> mMix;
    std::vector<float> mInput;
    std::vector<float> mEnvelope;
};

} // namespace mvr::common_atoms
