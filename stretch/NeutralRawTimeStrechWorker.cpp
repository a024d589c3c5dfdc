#include "stretch/NeutralRawTimeStrechWorker.h"

#include "stretch/TimeStretchWriter.h"

#include <algorithm>

namespace mvr::core {

NeutralRawTimeStrechWorker::NeutralRawTimeStrechWorker(int32_t channels, int32_t sourceRate, int32_t engineRate,
                                                       int64_t stopFrame, int64_t fadeLength)
    : TimeStretchWorker(channels, sourceRate, engineRate), mFade(stopFrame, fadeLength) {}

void NeutralRawTimeStrechWorker::reset() {
    mBuffer.reset();
    mPosition = 0;
}

void NeutralRawTimeStrechWorker::setStopPosition(int64_t frame) {
    mFade.moveTo(frame, mPosition);
}

void NeutralRawTimeStrechWorker::process(TimeStretchReader& reader, TimeStretchWriter& writer, unsigned frames,
                                         engine::SampleTime, float, float, engine::BeatTime) {
    if (frames > MAX_FRAMES)
        frames = MAX_FRAMES;
    float out[2][MAX_FRAMES];
    int64_t const end = mPosition + int64_t(frames);
    // Frames before the source's start are silent; the rest is one or two spans of the ring.
    unsigned const before = mPosition < 0 ? unsigned(std::min<int64_t>(-mPosition, int64_t(frames))) : 0;
    for (int c = 0; c < 2; ++c) {
        bool missing = false;
        while (mBuffer.getBufferedCount() < end) {
            if (!mBuffer.fill(reader)) {
                missing = true;
                break;
            }
        }
        unsigned const silent = missing ? frames : before;
        std::fill(out[c], out[c] + silent, 0.0f);
        float const* ring = mBuffer.channel(c);
        constexpr unsigned ringFrames = decltype(mBuffer)::RING_FRAMES;
        for (unsigned i = silent; i < frames;) {
            unsigned const at = unsigned((mPosition + int64_t(i)) & (ringFrames - 1));
            unsigned const n = std::min(frames - i, ringFrames - at);
            std::copy(ring + at, ring + at + n, out[c] + i);
            i += n;
        }
    }
    if (mFade.end < mPosition) {
        std::fill(out[0], out[0] + frames, 0.0f);
        std::fill(out[1], out[1] + frames, 0.0f);
    } else if (end - 1 > mFade.start) { // a block before the fade keeps its samples
        for (unsigned i = 0; i < frames; ++i) {
            int64_t const f = mPosition + int64_t(i);
            if (f <= mFade.start)
                continue;
            float const g = mFade.gainAt(f);
            out[0][i] *= g;
            out[1][i] *= g;
        }
    }
    mPosition = end;
    writer.write(int(frames), out[0], out[1]);
}

} // namespace mvr::core
