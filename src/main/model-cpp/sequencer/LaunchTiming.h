// The timing rules of the clip launcher beside the grid test of the launch quantisation: where a
// launched clip starts, how long the crossfade between two clips is and which follow action a
// post-recording action arms. Plain functions; audio thread.
#pragma once

#include "src/main/cpp/core/TimeSignature.h"
#include "src/main/cpp/core/TimeTypes.h"
#include "src/main/model-cpp/transport/LaunchQuantization.h"

#include <cstdint>

namespace mvr::core {

class NoteClipEventNode;

enum TriggerPoint : int32_t {
    PLAY_START = 0,
    LOOP_START = 1,
};

// Ordinals of the "launch_mode" enumeration.
enum LaunchModeOrdinal : int32_t {
    PLAY_WITH_QUANTIZATION = 0,
    CONTINUE_WITH_QUANTIZATION = 1,
    CONTINUE_IMMEDIATELY = 2,
};

namespace launch {
// 0.04 beat, truncated.
constexpr engine::BeatTime AUDIO_CLIP_FADE_TIME = 171798691;
// Follow-action types beyond the enumeration's: play the recorded clip, record into the next free slot.
constexpr int32_t FOLLOW_PLAY_RECORDED = 256;
constexpr int32_t FOLLOW_RECORD_NEXT_FREE_SLOT = 257;
constexpr int32_t NO_FOLLOW_ACTION = -1;
} // namespace launch

// The grid test on a tick of the chunk.
bool shouldTrigger(engine::BeatTimeTick const& tick, int32_t q);
engine::DetailedBeatTime detailedBeatTimeOf(engine::BeatTimeTick const& tick);

engine::BeatTime getPlayStartPosition(NoteClipEventNode const* clip, TriggerPoint point);
engine::BeatTime getQuantizationOffset(NoteClipEventNode const* clip);
engine::BeatTime getClipFadeTime(NoteClipEventNode const* from, NoteClipEventNode const* to);

// The follow-action type that a post-recording action arms, launch::NO_FOLLOW_ACTION for "off".
int32_t followActionForPostRecordingAction(int32_t postRecordingAction);

// The cue-marker values of a clip that the launcher watches. A loop of no length (or less) counts as off.
struct ClipLaunchValues {
    bool loopEnabled = false;
    engine::BeatTime loopStart = 0;
    engine::BeatTime loopEnd = 0;
    engine::BeatTime playStart = 0;
    engine::BeatTime playStop = 0;
    int32_t contentIteration = 0;

    bool operator==(ClipLaunchValues const&) const = default;
};
ClipLaunchValues clipLaunchValuesOf(NoteClipEventNode const* clip);

} // namespace mvr::core
