/*
 * Derives launch timing from a clip's flags and cue markers. clipLaunchValuesOf gathers the marker
 * values into one comparable struct, and the start position and the quantisation offset are both
 * computed from it; the remaining functions convert ticks, pick the fade length and map
 * post-recording actions.
 */
#include "src/main/model-cpp/sequencer/LaunchTiming.h"

#include "src/main/model-cpp/timeline/ClipContentTimelineNode.h"
#include "src/main/model-cpp/timeline/ClipCueMarkerTimelineNode.h"
#include "src/main/model-cpp/timeline/NoteClipContentTimelineNode.h"
#include "src/main/model-cpp/timeline/NoteClipEventNode.h"

namespace mvr::core {

bool shouldTrigger(engine::BeatTimeTick const& tick, int32_t q) {
    return shouldTrigger(detailedBeatTimeOf(tick), q);
}

engine::DetailedBeatTime detailedBeatTimeOf(engine::BeatTimeTick const& tick) {
    return engine::DetailedBeatTime(tick.getBeatTime(), tick.getMeasure(), tick.getBeat(), tick.getTick());
}

ClipLaunchValues clipLaunchValuesOf(NoteClipEventNode const* clip) {
    ClipLaunchValues values;
    ClipContentTimelineNode const* content = clip ? clip->getClipContentTimeline() : nullptr;
    // No clip or no content gives the defaults. Content without markers, further down, still
    // carries its iteration count.
    if (content == nullptr)
        return values;
    if (auto const* notes = dynamic_cast<NoteClipContentTimelineNode const*>(content))
        values.contentIteration = int32_t(notes->getContentIteration());
    ClipCueMarkerTimelineNode const* markers = content->getCueMarkerTimeline();
    if (markers == nullptr)
        return values;
    values.loopStart = markers->getLoopStart();
    values.loopEnd = markers->getLoopEnd();
    values.loopEnabled = markers->isLoopEnabled() && values.loopEnd > values.loopStart;
    values.playStart = markers->getPlayStartTime();
    values.playStop = markers->getPlayStopTime();
    return values;
}

engine::BeatTime getPlayStartPosition(NoteClipEventNode const* clip, TriggerPoint point) {
    if (clip == nullptr)
        return 0;
    ClipLaunchValues values = clipLaunchValuesOf(clip);
    // The loop start needs both the caller's request and the clip's flag; whether the loop is
    // enabled plays no part.
    if (point == LOOP_START && clip->useLoopStartAsQuantizationReference())
        return values.loopStart;
    return values.playStart;
}

engine::BeatTime getQuantizationOffset(NoteClipEventNode const* clip) {
    if (clip == nullptr || !clip->useLoopStartAsQuantizationReference())
        return 0;
    ClipLaunchValues values = clipLaunchValuesOf(clip);
    // Negative when the loop starts before the play start: a play start at beat 3 and a loop start
    // at beat 1 give -2 beats.
    return values.loopStart - values.playStart;
}

engine::BeatTime getClipFadeTime(NoteClipEventNode const* from, NoteClipEventNode const* to) {
    if (from == nullptr && to == nullptr)
        return 0;
    // One instrument clip on either side rules out the fade. An audio clip with nothing on the
    // other side still gets it.
    if ((from && from->isInstrumentNoteClip()) || (to && to->isInstrumentNoteClip()))
        return 0;
    return launch::AUDIO_CLIP_FADE_TIME;
}

int32_t followActionForPostRecordingAction(int32_t postRecordingAction) {
    switch (postRecordingAction) {
    case 0:
        return launch::NO_FOLLOW_ACTION;
    case 1:
        return launch::FOLLOW_PLAY_RECORDED;
    case 2:
        return launch::FOLLOW_RECORD_NEXT_FREE_SLOT;
    case 3:
        return 0;
    case 4:
        return 1;
    case 5:
        return 2;
    case 6:
        return 7;
    // Unknown actions arm the same type as action 3, not "off".
    default:
        return 0;
    }
}

} // namespace mvr::core
