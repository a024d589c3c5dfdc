#include "stretch/NeutralRawTimeStrechWorker.h"

#include "stretch/TimeStretchWriter.h"

#include <algorithm>

namespace mvr::core {

NeutralRawTimeStrechWorker::NeutralRawTimeStrechWorker(int32_t channels, int32_t sourceRate, int32_t engineRate,
                                                       int64_t stopFrame, int64_t fadeLength)
    : TimeStretchWorker(channels, sourceRate, engineRate), mFade(stopFrame, fadeLength) {}

void NeutralRawTimeStrechWorker::reset() {
    mPosition = 0;
}

void NeutralRawTimeStrechWorker::setStopPosition(int64_t frame) {
    mFade.moveTo(frame, mPosition);
}

void NeutralRawTimeStrechWorker::process(TimeStretchReader& reader, TimeStretchWriter& writer, unsigned frames,
                                         engine::SampleTime, float, float, engine::BeatTime) {
    if (frames > MAX_FRAMES)
        frames = MAX_FRAMES;
    int64_t const end = mPosition + int64_t(frames);
    // Frames before the source's start are silent; the rest comes straight from the reader (a pointer into
    // the stream's block, shared by every voice playing the file), not through a ring of the voice's own.
    unsigned const before = mPosition < 0 ? unsigned(std::min<int64_t>(-mPosition, int64_t(frames))) : 0;
    unsigned const count = frames - before;
    float const* left = nullptr;
    float const* right = nullptr;
    bool const read = count == 0 || reader.read(int(count), left, right);
    if (!read) {
        // An underrun silences this call; the source keeps its pace.
        reader.skip(int64_t(count));
    }
    if (read && before == 0 && mFade.end >= mPosition && end - 1 <= mFade.start) {
        // Whole source frames before the fade: into the writer as they are.
        mPosition = end;
        writer.write(int(frames), left, right);
        return;
    }
    float out[2][MAX_FRAMES];
    std::fill(out[0], out[0] + (read ? before : frames), 0.0f);
    std::fill(out[1], out[1] + (read ? before : frames), 0.0f);
    if (read && count > 0) {
        std::copy(left, left + count, out[0] + before);
        std::copy(right, right + count, out[1] + before);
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
