// Adds the voices into one output and ends them: a voice whose gate closed, or that was released, fades
// out over the fade-out time (1 to 1000 ms) through an envelope that starts where the release happened,
// and is put to sleep in the module's voice mask when the fade reaches zero. A true-mono module mixes an
// awake voice without looking at its gate. Fading voices are mixed into outputs of any channel count.
// Settings arrive as messages 1 (fade-out time) and 2 (gate is audio) at the start of a chunk.
// Audio thread after construction.
#pragma once

#include "src/main/model-cpp/atoms/voice/AudioVoiceMixProcessor.h"

#include "src/main/cpp/port/PortType.h"

#include <vector>

namespace mvr::common_atoms {

class AudioVoiceCombinerProcessor : public AudioVoiceMixProcessor {
public:
    static constexpr int MIN_FADE_OUT_MS = 1;
    static constexpr int MAX_FADE_OUT_MS = 1000;
    // The envelope runs this many frames ahead of the release position.
    static constexpr int ENVELOPE_LEAD = 4;

    AudioVoiceCombinerProcessor(engine::ProcessorSpecification const& spec, engine::ProcessorEnvironment const& env);

    void onMessage(unsigned int message, engine::Arguments const* arguments) override;
    void processf(engine::Context const* context) override;

    bool isGateAudio() const { return mGateIsAudio; }
    int32_t getFadeOutTime() const { return mFadeOutTime; }
    float getFadeGain(int voice) const { return mFadeGains[size_t(voice)]; }

private:
    bool isTrueMono() const;
    bool hasGateEnded(unsigned int voice, unsigned int frames);
    void fadeVoice(unsigned int voice, engine::AudioBuffer const* input, unsigned int frames, double sampleRate);

    bool mGateIsAudio = false;
    int32_t mFadeOutTime = 10;
    std::vector<float> mFadeGains;
    engine::PortType mGatePortType = 25;
    std::vector<float> mGateSamples;
};

} // namespace mvr::common_atoms
