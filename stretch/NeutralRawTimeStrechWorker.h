// The "raw" warp mode when the source and engine rates are equal: one source frame per output frame,
// whole frames without interpolation (rate and pitch factor play no part, so a transposition has no
// effect), ending with the raw workers' linear fade at the stop frame.
//
// Threads: the voice's stretch tasks only.
#pragma once

#include "stretch/BufferingTimeStretchReader.h"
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
    BufferingTimeStretchReader<16384> mBuffer;
    int64_t mPosition = 0;
    RawStopFade mFade;
};

} // namespace mvr::core
