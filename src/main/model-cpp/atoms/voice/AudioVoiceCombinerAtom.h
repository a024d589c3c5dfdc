// The voice combiner: adds the voices into one output and fades out and ends each voice whose gate
// closed or that was released. Object-manager thread only.
#pragma once

#include "model-gen/mavro_common_atoms/AudioVoiceCombinerAtomBase.h"

namespace mvr::common_atoms {

class AudioVoiceCombinerAtom : public AudioVoiceCombinerAtomBase {
public:
    // Node messages, handed on to the processor.
    static constexpr unsigned int SET_FADE_OUT_TIME = 1;
    static constexpr unsigned int SET_GATE_IS_AUDIO = 2;

    AudioVoiceCombinerAtom() = default;
    ~AudioVoiceCombinerAtom() override = default;

    // Stored when it differs; message 1 either way.
    void doSetFadeOutTime(int32_t fadeOutTime) override;
    // Stored when it differs and then sent (message 2), so that a running processor follows at once.
    void doSetGateIsAudio(bool gateIsAudio) override;
    bool shouldGenerateProcessorForEachVoice() const override { return false; }
    engine::ProcessorCreator getProcessorCreator() const override;
    mvr::core::EngineObjectNode* doCreateNode() override;
};

} // namespace mvr::common_atoms
