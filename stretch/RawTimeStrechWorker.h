// The "raw" warp mode when the source and engine rates differ: the sample at its own speed, resampled
// to the engine rate and transposed by the pitch factor, ending with a linear fade at the stop frame.
//
// Threads: the voice's stretch tasks only.
#pragma once

#include "stretch/InterpolatingTimeStrechWorker.h"

namespace mvr::core {

// The fade of both raw workers: end = stop frame, start = end - length, scale 1 / length (1 without a fade).
struct RawStopFade {
    RawStopFade(int64_t stopFrame, int64_t fadeLength);
    // A fade that has not begun by the whole frame `current` moves to end at `frame`, keeping its length
    // but never starting before current.
    void moveTo(int64_t frame, int64_t current);
    // The factor of whole frame i: 0 after the end, falling linearly after the start, else 1.
    float gainAt(int64_t i) const { return i > end ? 0.0f : i > start ? 1.0f - float(i - start) * scale : 1.0f; }

    int64_t end;
    int64_t start;
    float scale;
};

class RawTimeStrechWorker : public InterpolatingTimeStrechWorker {
public:
    // stopFrame: relative to the segment's start; frames after it are silent, the fadeLength frames before
    // it fade out.
    RawTimeStrechWorker(int32_t channels, int32_t sourceRate, int32_t engineRate, int64_t stopFrame,
                        int64_t fadeLength);

    void setStopPosition(int64_t frame) override;
    void applyStopFade(int64_t position, float& left, float& right) override;

    RawStopFade const& getFade() const { return mFade; }

private:
    RawStopFade mFade;
};

} // namespace mvr::core
