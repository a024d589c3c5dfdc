// The stretch worker of the élastique warp modes: drives one kit instance borrowed from the instance cache,
// feeding it source frames through the reader and writing its output in chunks of at most 512 frames. The
// engine steers the kit back to its own count of consumed source frames. The formant envelope is read at the
// source-to-engine rate ratio besides the formant shift, so that a sample at another rate keeps the
// formants it has when played at its own speed.
//
// Threads: built, run and destroyed by the voice's stretch tasks; process allocates nothing (the kit's
// input comes as pointers into the reader, its output goes to buffers on the stack).
#pragma once

#include "stretch/TimeStretchWorker.h"

#include <cstdint>

class CElastiqueProV3If;

namespace mvr::core {

class ElastiqueInstance;

class ElastiqueTimeStretchEngine : public TimeStretchWorker {
public:
    static constexpr unsigned CHUNK_FRAMES = 512;

    // Kit modes: pro 0, default 1, eco 2, solo 3. Without an instance (no cache, or the kit could not make
    // one) the worker renders silence.
    ElastiqueTimeStretchEngine(int channels, int sourceRate, int engineRate, int kitMode, int envelopeOrder);
    ~ElastiqueTimeStretchEngine() override;

    void process(TimeStretchReader& reader, TimeStretchWriter& writer, unsigned frames, engine::SampleTime rate,
                 float pitchFactor, float formantShift, engine::BeatTime beatTimeDiff) override;

    // The kit mode of a warp mode (10 ... 13), -1 for other modes.
    static int kitModeOf(int32_t warpMode);

    CElastiqueProV3If* getKitInstance() const { return mKitInstance; }
    int64_t getExpectedSourcePosition() const { return mExpectedSourcePosition; }

private:
    ElastiqueInstance* mInstance = nullptr;
    CElastiqueProV3If* mKitInstance = nullptr;
    int64_t mExpectedSourcePosition = 0;
};

} // namespace mvr::core
