// The loop the transport wraps at: start, length and whether it is switched on. The arrangement's cue
// marker timeline drives it once the timelines have nodes; until then whoever attaches it (tests, the
// root node) sets the three values. Audio thread once attached.
#pragma once

#include "src/main/cpp/core/TimeTypes.h"

namespace mvr::core {

class CueMarkerTimelineNode {
public:
    CueMarkerTimelineNode() = default;
    CueMarkerTimelineNode(engine::BeatTime start, engine::BeatTime length, bool on)
        : mStart(start), mLength(length), mOn(on) {}

    engine::BeatTime getLoopStart() const { return mStart; }
    engine::BeatTime getLoopLength() const { return mLength; }
    // A loop of no length is never switched on.
    bool isLoopSwitchedOn() const { return mOn && mLength > 0; }
    void setLoop(engine::BeatTime start, engine::BeatTime length, bool on) {
        mStart = start;
        mLength = length;
        mOn = on;
    }

private:
    engine::BeatTime mStart = 0;
    engine::BeatTime mLength = 0;
    bool mOn = false;
};

} // namespace mvr::core
