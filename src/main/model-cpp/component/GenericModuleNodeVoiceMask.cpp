/*
 * Keeps the sleep state of each voice and turns a crossing between Sleeping and any other state
 * into one start or stop call on the owner and one change of the active list.
 */
#include "src/main/model-cpp/component/GenericModuleNodeVoiceMask.h"

#include "src/main/model-cpp/component/RootGenericModuleNode.h"

#include <algorithm>

namespace mvr::core {

// A negative voice count is taken as 0, which leaves a mask that ignores every setSleepState.
GenericModuleNodeVoiceMask::GenericModuleNodeVoiceMask(RootGenericModuleNode* owner, int voices)
    : mStates(size_t(std::max(voices, 0)), SleepState::Sleeping), mStamps(size_t(std::max(voices, 0)), 0),
      mReleased(size_t(std::max(voices, 0)), false), mOwner(owner) {
    mActiveVoices.reserve(size_t(std::max(voices, 0)));
}

void GenericModuleNodeVoiceMask::setSleepState(int voice, SleepState state) {
    if (voice < 0 || size_t(voice) >= mStates.size())
        return;
    SleepState const old = mStates[size_t(voice)];
    mStates[size_t(voice)] = state;
    // Falling asleep leaves the flag as it is; only Awake clears it.
    if (state == SleepState::Releasing)
        mReleased[size_t(voice)] = true;
    else if (state == SleepState::Awake)
        mReleased[size_t(voice)] = false;
    // Awake to Releasing matches neither branch, so the voice keeps running.
    if (old == SleepState::Sleeping && state != SleepState::Sleeping) {
        if (mOwner != nullptr)
            mOwner->startProcessingVoice(voice);
        mActiveVoices.push_back(voice); // room for every voice was made at construction
    } else if (old != SleepState::Sleeping && state == SleepState::Sleeping) {
        if (mOwner != nullptr)
            mOwner->stopProcessingVoice(voice);
        auto found = std::find(mActiveVoices.begin(), mActiveVoices.end(), voice);
        if (found != mActiveVoices.end())
            mActiveVoices.erase(found);
    }
}

} // namespace mvr::core
