// The transport as the clocked event atoms hear it: the context's per-sample histories read `delay`
// samples back (an atom's "transport_time_alignment_delay"), sample s of the chunk at
// `engine::Context::getDelayedHistoryDistance`. Without histories (a context no transport filled) the
// chunk's own transport state stands in. Audio thread only; no allocation.
#pragma once

#include "src/main/cpp/core/Context.h"
#include "src/main/cpp/core/TimeTypes.h"

#include <cstdint>

namespace mvr::common_atoms {

class DelayedTransport {
public:
    static constexpr char PLAYING = 1;
    static constexpr char STARTED = 2;
    static constexpr char STOPPED = 4;

    DelayedTransport(engine::Context const* context, int delay) : mContext(context), mDelay(delay) {}

    char flagsAt(int s) const {
        engine::TypedDelay<char> const* flags = mContext->getDelayedPlaying();
        if (flags == nullptr)
            return mContext->isPlaying() ? PLAYING : 0;
        return flags->getDelayed(distance(s));
    }
    bool isPlayingAt(int s) const { return (flagsAt(s) & PLAYING) != 0; }
    // The first sample of the chunk whose flags carry `flag`, or -1.
    int findFlag(char flag) const {
        if (mContext->getDelayedPlaying() == nullptr)
            return -1;
        int const len = int(mContext->getLen());
        for (int s = 0; s < len; ++s)
            if ((flagsAt(s) & flag) != 0)
                return s;
        return -1;
    }
    engine::BeatTime beatTimeAt(int s) const {
        engine::TypedDelay<engine::BeatTime> const* beats = mContext->getDelayedBeatTimesA();
        return beats ? beats->getDelayed(distance(s)) : mContext->getBeatTimeAt(s);
    }
    // The beat-time advance of sample s while playing.
    engine::BeatTime beatTimeDiffAt(int s) const {
        engine::TypedDelay<engine::BeatTime> const* diffs = mContext->getDelayedBeatTimeDiffs();
        return diffs ? diffs->getDelayed(distance(s)) : mContext->getBeatTimeDiffAt(s);
    }
    // The advances of samples [from, to) summed.
    engine::BeatTime durationOf(int from, int to) const {
        engine::BeatTime sum = 0;
        for (int s = from; s < to; ++s)
            sum += beatTimeDiffAt(s);
        return sum;
    }
    // The advance of one sample at the tempo of sample s, for clocks that run on while stopped.
    engine::BeatTime stoppedStepAt(int s) const {
        return engine::BeatTime(0x1p32 / 60.0 * mContext->getInvSampleRate() * mContext->getTempoAt(s));
    }

private:
    int64_t distance(int s) const { return mContext->getDelayedHistoryDistance(s, mDelay); }

    engine::Context const* mContext;
    int mDelay;
};

} // namespace mvr::common_atoms
