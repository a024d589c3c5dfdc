#include "src/main/model-cpp/atoms/voice/PolyphonicNoteVoiceAtom.h"

#include "src/main/cpp/core/Arguments.h"
#include "src/main/model-cpp/atoms/modulation/ModulationSourceAtom.h"
#include "src/main/model-cpp/atoms/voice/PolyphonicNoteVoiceNode.h"
#include "src/main/model-cpp/atoms/voice/PolyphonicNoteVoiceProcessor.h"

namespace mvr::common_atoms {

void PolyphonicNoteVoiceAtom::doSetUserRequestedVoices(int32_t userRequestedVoices) {
    PolyphonicNoteVoiceAtomBase::doSetUserRequestedVoices(userRequestedVoices);
    sendMessage(SET_USER_REQUESTED_VOICES, engine::Arguments::createWithInt(userRequestedVoices));
}

void PolyphonicNoteVoiceAtom::doSetSoftVoiceLimit(int32_t softVoiceLimit) {
    PolyphonicNoteVoiceAtomBase::doSetSoftVoiceLimit(softVoiceLimit);
    sendMessage(SET_SOFT_VOICE_LIMIT, engine::Arguments::createWithInt(softVoiceLimit));
}

void PolyphonicNoteVoiceAtom::doSetVoiceStacking(int32_t voiceStacking) {
    PolyphonicNoteVoiceAtomBase::doSetVoiceStacking(voiceStacking);
    sendMessage(SET_VOICE_STACKING, engine::Arguments::createWithInt(voiceStacking));
}

void PolyphonicNoteVoiceAtom::doSetMonoMode(MonoMode* monoMode) {
    PolyphonicNoteVoiceAtomBase::doSetMonoMode(monoMode);
    sendMessage(SET_ALTERNATING_MONO_VOICES,
                engine::Arguments::createWithBool(monoMode == MonoMode::ALTERNATING_VOICES));
}

void PolyphonicNoteVoiceAtom::doSetLegatoGlide(bool legatoGlide) {
    PolyphonicNoteVoiceAtomBase::doSetLegatoGlide(legatoGlide);
    sendMessage(SET_LEGATO_GLIDE, engine::Arguments::createWithBool(legatoGlide));
}

void PolyphonicNoteVoiceAtom::doSetStealSameKey(bool stealSameKey) {
    PolyphonicNoteVoiceAtomBase::doSetStealSameKey(stealSameKey);
    sendMessage(SET_STEAL_SAME_KEY, engine::Arguments::createWithBool(stealSameKey));
}

void PolyphonicNoteVoiceAtom::doSetStealFadeTime(int32_t stealFadeTime) {
    PolyphonicNoteVoiceAtomBase::doSetStealFadeTime(stealFadeTime);
    sendMessage(SET_STEAL_FADE_TIME, engine::Arguments::createWithInt(stealFadeTime));
}

void PolyphonicNoteVoiceAtom::doSetRetriggerMode(mvr::core::VoiceRetriggerMode* retriggerMode) {
    PolyphonicNoteVoiceAtomBase::doSetRetriggerMode(retriggerMode);
    sendMessage(SET_RETRIGGER_MODE, engine::Arguments::createWithInt(retriggerMode ? retriggerMode->get() : 0));
}

void PolyphonicNoteVoiceAtom::doSetVoicePriority(mvr::core::VoicePriority* voicePriority) {
    PolyphonicNoteVoiceAtomBase::doSetVoicePriority(voicePriority);
    sendMessage(SET_VOICE_PRIORITY, engine::Arguments::createWithInt(voicePriority ? voicePriority->get() : 0));
}

bool PolyphonicNoteVoiceAtom::isAlternatingMonoVoices() const {
    return getMonoMode() == MonoMode::ALTERNATING_VOICES;
}

int32_t PolyphonicNoteVoiceAtom::getRetriggerOrdinal() const {
    return getRetriggerMode() ? getRetriggerMode()->get() : 0;
}

int32_t PolyphonicNoteVoiceAtom::getVoicePriorityOrdinal() const {
    return getVoicePriority() ? getVoicePriority()->get() : 0;
}

void PolyphonicNoteVoiceAtom::sendPolyphonySettingsToNode() {
    PolyphonicNoteVoiceAtomBase::sendPolyphonySettingsToNode();
    if (auto* spread = getVoiceStackSpread())
        spread->sendPolyphonySettingsToNode();
}

engine::ProcessorCreator PolyphonicNoteVoiceAtom::getProcessorCreator() const {
    return engine::processorCreator<PolyphonicNoteVoiceProcessor>();
}

mvr::core::EngineObjectNode* PolyphonicNoteVoiceAtom::doCreateNode() {
    return new PolyphonicNoteVoiceNode(this);
}

} // namespace mvr::common_atoms
