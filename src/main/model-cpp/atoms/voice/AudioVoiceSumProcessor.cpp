/*
 * Builds each chunk's sum between beginMix and endMix, adding the inputs without an envelope.
 */
#include "src/main/model-cpp/atoms/voice/AudioVoiceSumProcessor.h"

#include "src/main/cpp/core/Context.h"
#include "src/main/cpp/dsp/AudioBuffer.h"

namespace mvr::common_atoms {

void AudioVoiceSumProcessor::processf(engine::Context const* context) {
    unsigned int const voices = numVoices();
    beginMix(context->getLen());
    for (unsigned int v = 0; v < voices; ++v) {
        if (voices >= 2 && voiceState(int(v)) == mvr::core::SleepState::Sleeping)
            continue;
        // An unconnected voice yields null and adds nothing; endMix must still run to write the
        // silence.
        if (engine::AudioBuffer const* input = voiceInput(0, v))
            addToMix(*input, nullptr);
    }
    endMix();
}

} // namespace mvr::common_atoms
