#include "src/main/model-cpp/atoms/voice/PolyphonicNoteVoiceProcessor.h"

#include "src/main/cpp/core/Arguments.h"
#include "src/main/cpp/core/Context.h"
#include "src/main/model-cpp/analysis/EngineSharedMemoryHelperNode.h"
#include "src/main/model-cpp/atoms/voice/PolyphonicNoteVoiceAtom.h"
#include "src/main/model-cpp/atoms/voice/PolyphonicNoteVoiceNode.h"
#include "src/main/model-cpp/component/GenericModuleNodeVoiceMask.h"

#include <algorithm>
#include <cstring>

namespace mvr::common_atoms {

using mvr::core::SleepState;

PolyphonicNoteVoiceProcessor::PolyphonicNoteVoiceProcessor(engine::ProcessorSpecification const& spec,
                                                           engine::ProcessorEnvironment const& env)
    : NoteVoiceExpanderProcessor(spec, env) {
    auto const* atom = dynamic_cast<PolyphonicNoteVoiceAtom const*>(spec.getComponent());
    if (atom == nullptr)
        return;
    setUserRequestedVoices(atom->getUserRequestedVoices());
    setVoiceLimit(atom->getSoftVoiceLimit());
    setVoiceStacking(atom->getVoiceStacking());
    setAlternateMonoVoices(atom->isAlternatingMonoVoices());
    int32_t const retrigger = atom->getRetriggerOrdinal();
    setRetriggerMode(retrigger != 0, retrigger == 2);
    setVoicePriority(atom->getVoicePriorityOrdinal());
    setUseLegatoGlide(atom->getLegatoGlide());
    setStealSameKey(atom->getStealSameKey());
    setStealFadeTime(atom->getStealFadeTime());
}

mvr::core::GenericModuleNodeVoiceMask* PolyphonicNoteVoiceProcessor::mask() const {
    return mNode ? mNode->getVoiceMask() : nullptr;
}

void PolyphonicNoteVoiceProcessor::trueMonoWakeUp() {
    if (mNode != nullptr && getUserRequestedVoices() == 1 && !getAlternateMonoVoices())
        mNode->wakeUp();
}

void PolyphonicNoteVoiceProcessor::onMessage(unsigned int message, engine::Arguments const* arguments) {
    if (arguments == nullptr || arguments->getCount() < 1)
        return;
    switch (message) {
    case PolyphonicNoteVoiceAtom::SET_VOICE_STACKING:
        setVoiceStacking(arguments->getInt(0));
        trueMonoWakeUp();
        return;
    case PolyphonicNoteVoiceAtom::SET_USER_REQUESTED_VOICES:
        setUserRequestedVoices(arguments->getInt(0));
        trueMonoWakeUp();
        return;
    case PolyphonicNoteVoiceAtom::SET_SOFT_VOICE_LIMIT:
        setVoiceLimit(arguments->getInt(0));
        return;
    case PolyphonicNoteVoiceAtom::SET_ALTERNATING_MONO_VOICES:
        setAlternateMonoVoices(arguments->getBool(0));
        trueMonoWakeUp();
        return;
    case PolyphonicNoteVoiceAtom::SET_RETRIGGER_MODE: {
        int const ordinal = arguments->getInt(0);
        setRetriggerMode(ordinal != 0, ordinal == 2);
        return;
    }
    case PolyphonicNoteVoiceAtom::SET_VOICE_PRIORITY:
        setVoicePriority(arguments->getInt(0));
        return;
    case PolyphonicNoteVoiceAtom::SET_LEGATO_GLIDE:
        setUseLegatoGlide(arguments->getBool(0));
        return;
    case PolyphonicNoteVoiceAtom::SET_STEAL_SAME_KEY:
        setStealSameKey(arguments->getBool(0));
        return;
    case PolyphonicNoteVoiceAtom::SET_STEAL_FADE_TIME:
        setStealFadeTime(arguments->getInt(0));
        return;
    default:
        return;
    }
}

engine::ProcessableAndProcessFunc PolyphonicNoteVoiceProcessor::chooseProcessFunc(engine::ProcessableOptions*) {
    return engine::ProcessableAndProcessFunc::of(this, &PolyphonicNoteVoiceProcessor::processf);
}

void PolyphonicNoteVoiceProcessor::processf(engine::Context const* context) {
    float glide = 0;
    if (mNode != nullptr) {
        if (mvr::core::DecimalValueAtomNode* glideNode = mNode->getGlideTimeNode()) {
            if (glideNode->getProcessFunc().hasFunction())
                glideNode->process(context);
            glide = glideNode->getCurrentValue();
        }
    }
    glide = std::max(glide, MIN_GLIDE_TIME);
    setNoGlide(glide == MIN_GLIDE_TIME);
    mLastGlideRate = float(1.0 / (double(glide) * context->getSampleRate()));
    mVoicesInUse = process(context, mLastGlideRate);
    if (mNode != nullptr) {
        if (mvr::core::EngineSharedMemoryHelperNode* helper = mNode->getSharedMemoryHelperNode()) {
            if (void* address = helper->getAddress(sizeof(int32_t))) {
                int32_t const inUse = mVoicesInUse;
                std::memcpy(address, &inUse, sizeof inUse);
            }
        }
    }
}

void PolyphonicNoteVoiceProcessor::voiceWasActivated(int voice) {
    mvr::core::GenericModuleNodeVoiceMask* voices = mask();
    if (voices == nullptr || voice < 0 || voice >= voices->getNumVoices())
        return;
    voices->setSleepState(voice, SleepState::Awake);
    voices->setStamp(voice, 0);
}

void PolyphonicNoteVoiceProcessor::stopVoice(engine::time_fx1616 time, int voice) {
    mvr::core::GenericModuleNodeVoiceMask* voices = mask();
    if (voices == nullptr || voice < 0 || voice >= voices->getNumVoices())
        return;
    if (voices->getSleepState(voice) == SleepState::Releasing)
        return;
    voices->setSleepState(voice, SleepState::Releasing);
    voices->setStamp(voice, -(time >> 8));
}

bool PolyphonicNoteVoiceProcessor::isVoiceStopping(int voice) {
    mvr::core::GenericModuleNodeVoiceMask* voices = mask();
    return voices != nullptr && voice >= 0 && voice < voices->getNumVoices() && voices->isReleased(voice);
}

bool PolyphonicNoteVoiceProcessor::isVoiceAwake(int voice) {
    mvr::core::GenericModuleNodeVoiceMask* voices = mask();
    if (voices == nullptr)
        return true;
    return voice >= 0 && voice < voices->getNumVoices() && voices->getSleepState(voice) != SleepState::Sleeping;
}

bool PolyphonicNoteVoiceProcessor::isVoicePlaying(int voice) {
    mvr::core::GenericModuleNodeVoiceMask* voices = mask();
    return voices != nullptr && voice >= 0 && voice < voices->getNumVoices() &&
           voices->getSleepState(voice) == SleepState::Awake;
}

} // namespace mvr::common_atoms
