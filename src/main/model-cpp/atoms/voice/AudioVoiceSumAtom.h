// The voice sum: adds the audio of every voice that is not asleep into one output.
// Object-manager thread only.
#pragma once

#include "model-gen/mavro_common_atoms/AudioVoiceSumAtomBase.h"

namespace mvr::common_atoms {

class AudioVoiceSumAtom : public AudioVoiceSumAtomBase {
public:
    AudioVoiceSumAtom() = default;
    ~AudioVoiceSumAtom() override = default;

    bool shouldGenerateProcessorForEachVoice() const override { return false; }
    engine::ProcessorCreator getProcessorCreator() const override;
    mvr::core::EngineObjectNode* doCreateNode() override;
};

} // namespace mvr::common_atoms
