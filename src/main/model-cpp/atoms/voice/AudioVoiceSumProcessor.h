// Adds the audio of every voice that is not asleep; one voice is passed on whatever its state.
// Audio thread after construction.
#pragma once

#include "src/main/model-cpp/atoms/voice/AudioVoiceMixProcessor.h"

namespace mvr::common_atoms {

class AudioVoiceSumProcessor : public AudioVoiceMixProcessor {
public:
    using AudioVoiceMixProcessor::AudioVoiceMixProcessor;

    void processf(engine::Context const* context) override;
};

} // namespace mvr::common_atoms
