// The "raw" warp mode when the source and engine rates are equal: one source frame per output frame,
// whole frames without interpolation (rate and pitch factor play no part, so a transposition has no
// effect), ending with the raw workers' linear fade at the stop frame. The frames come straight from the
// reader, each call reading those it plays: no ring of the voice's own (its samples would be one more
// copy per voice of what the stream's block, shared by every voice of the file, holds already).
//
// Threads: the voice's stretch tasks only.
#pragma once

#include "stretch/RawTimeStrechWorker.h"
#include "stretch/TimeStretchWorker.h"

namespace mvr::core {

class NeutralRawTimeStrechWorker : public TimeStretchWorker {
public:
    NeutralRawTimeStrechWorker(int32_t channels, int32_t sourceRate, int32_t engineRate, int64_t stopFrame,
                               int64_t fadeLength);

    void reset() override;
    void process(TimeStretchReader& reader, TimeStretchWriter& writer, unsigned frames, engine::SampleTime rate,
                 float pitchFactor, float formantShift, engine::BeatTime beatTimeDiff) override;
    void setStopPosition(int64_t frame) override;

    int64_t getPosition() const { return mPosition; }
    RawStopFade const& getFade() const { return mFade; }

private:
    int64_t mPosition = 0;
    RawStopFade mFade;
};

} // namespace mvr::core
