// The voice state of a modular root module: one sleep state and one stamp per voice, the voices that are
// not asleep in the order they woke, and the released voices. Only changed on the thread that runs the
// module's component functions (never during a voice-parallel section). Built on the object-manager thread;
// a replaced mask goes back there through the ring of retired blocks to be destroyed.
#pragma once

#include "src/main/cpp/NodeManager.h"
#include "src/main/model-cpp/component/SleepState.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace mvr::core {

class RootGenericModuleNode;

class GenericModuleNodeVoiceMask final : public RetiredBlock {
public:
    GenericModuleNodeVoiceMask(RootGenericModuleNode* owner, int voices);

    // Starts or stops the voice on every component of the owner when it leaves or enters Sleeping.
    void setSleepState(int voice, SleepState state);

    int getNumVoices() const { return int(mStates.size()); }
    SleepState getSleepState(int voice) const { return mStates[size_t(voice)]; }
    std::vector<int32_t> const& getActiveVoices() const { return mActiveVoices; }
    bool isReleased(int voice) const { return mReleased[size_t(voice)]; }
    // Written by the note voice processor at start (0) and release (minus the release position).
    int32_t getStamp(int voice) const { return mStamps[size_t(voice)]; }
    void setStamp(int voice, int32_t stamp) { mStamps[size_t(voice)] = stamp; }

private:
    std::vector<SleepState> mStates;
    std::vector<int32_t> mStamps;
    std::vector<int32_t> mActiveVoices;
    std::vector<bool> mReleased;
    RootGenericModuleNode* mOwner;
};

} // namespace mvr::core
