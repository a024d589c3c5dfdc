// The polyphonic note voice atom: where the notes of a modular device become voices. Its settings go to
// the node (messages 0 to 8) and from there to its one processor; it wakes voices and marks them
// released in the module's voice mask. Object-manager thread only.
#pragma once

#include "model-gen/mavro_common_atoms/PolyphonicNoteVoiceAtomBase.h"

namespace mvr::common_atoms {

class PolyphonicNoteVoiceAtom : public PolyphonicNoteVoiceAtomBase {
public:
    // Node messages, handed on to the processor.
    static constexpr unsigned int SET_VOICE_STACKING = 0;
    static constexpr unsigned int SET_USER_REQUESTED_VOICES = 1;
    static constexpr unsigned int SET_SOFT_VOICE_LIMIT = 2;
    static constexpr unsigned int SET_ALTERNATING_MONO_VOICES = 3;
    static constexpr unsigned int SET_RETRIGGER_MODE = 4;
    static constexpr unsigned int SET_VOICE_PRIORITY = 5;
    static constexpr unsigned int SET_LEGATO_GLIDE = 6;
    static constexpr unsigned int SET_STEAL_SAME_KEY = 7;
    static constexpr unsigned int SET_STEAL_FADE_TIME = 8;

    PolyphonicNoteVoiceAtom() = default;
    ~PolyphonicNoteVoiceAtom() override = default;

    // Each stores the value when it differs and sends its message whether or not it did.
    void doSetUserRequestedVoices(int32_t userRequestedVoices) override;
    void doSetSoftVoiceLimit(int32_t softVoiceLimit) override;
    void doSetVoiceStacking(int32_t voiceStacking) override;
    void doSetMonoMode(MonoMode* monoMode) override;
    void doSetLegatoGlide(bool legatoGlide) override;
    void doSetStealSameKey(bool stealSameKey) override;
    void doSetStealFadeTime(int32_t stealFadeTime) override;
    void doSetRetriggerMode(mvr::core::VoiceRetriggerMode* retriggerMode) override;
    void doSetVoicePriority(mvr::core::VoicePriority* voicePriority) override;

    bool isAlternatingMonoVoices() const;
    int32_t getRetriggerOrdinal() const;
    int32_t getVoicePriorityOrdinal() const;

    // The atom's own, then the same for its voice-stack-spread atom.
    void sendPolyphonySettingsToNode() override;
    engine::ProcessorCreator getProcessorCreator() const override;
    mvr::core::EngineObjectNode* doCreateNode() override;
};

} // namespace mvr::common_atoms
