// A transport for the clocked event atoms' tests: the delayed histories of flags, beat time and beat
// increments that the transport node writes, filled one chunk at a time at a fixed step per sample, and
// a tempo array for the clocks that run on while the transport is stopped.
#pragma once

#include "src/main/cpp/core/Context.h"
#include "src/main/cpp/core/TypedDelay.h"

#include <vector>

namespace eventtest {

class TestTransport {
public:
    static constexpr int RING = 4096;
    static constexpr engine::BeatTime BEAT = engine::BeatTime(1) << 32;

    // step: the beat-time advance of one sample while playing; tempo in beats per minute.
    TestTransport(engine::Context& context, engine::BeatTime step, double tempo)
        : mContext(context), mStep(step), mTempos(size_t(context.getLen()) + 1, tempo) {
        context.setDelayedBufferPointers(&mBeats, &mDiffs, nullptr, &mFlags, nullptr);
        context.setTempoArray(mTempos.data());
    }
    ~TestTransport() {
        // The tempo array cannot be taken back: a context outliving the transport must not process.
        mContext.setDelayedBufferPointers(nullptr, nullptr, nullptr, nullptr, nullptr);
    }
    TestTransport(TestTransport const&) = delete;
    TestTransport& operator=(TestTransport const&) = delete;

    void locate(engine::BeatTime beat) { mBeat = beat; }
    engine::BeatTime beat() const { return mBeat; }
    // One chunk of the context's length: playback starts at sample `start` or stops at `stop` (-1: not in
    // this chunk), the flag of the change set on that sample.
    void chunk(int start = -1, int stop = -1) {
        int const len = int(mContext.getLen());
        for (int i = 0; i < len; ++i) {
            char flags = 0;
            if (i == start) {
                mPlaying = true;
                flags = 2;
            } else if (i == stop) {
                mPlaying = false;
                flags = 4;
            }
            if (mPlaying)
                flags = char(flags | 1);
            mFlags.write(flags);
            mBeats.write(mBeat);
            mDiffs.write(mPlaying ? mStep : 0);
            if (mPlaying)
                mBeat += mStep;
        }
    }
    bool isPlaying() const { return mPlaying; }

private:
    engine::Context& mContext;
    engine::BeatTime mStep;
    std::vector<double> mTempos;
    engine::TypedDelay<char> mFlags{RING};
    engine::TypedDelay<engine::BeatTime> mBeats{RING};
    engine::TypedDelay<engine::BeatTime> mDiffs{RING};
    engine::BeatTime mBeat = 0;
    bool mPlaying = false;
};

} // namespace eventtest
