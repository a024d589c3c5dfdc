// The stretch engine of one audio voice: turns a sample stream into time-stretched, pitch-shifted stereo
// audio for the audio thread. An expression is a value and its slope per quarter note.
//
// Threads: every operation is called on the audio thread (through the voice's player), except
// construction, shutdown and destruction on the thread that owns the player. Life:
// createForBackgroundProcessing() -> (start -> process ... -> stop)* -> shutdown() -> release.
#pragma once

#include "base/core/Object.h"
#include "model-gen/mavro_core/PreserveTransientsMode.h"
#include "model-gen/mavro_core/TransientRate.h"
#include "model-gen/mavro_core/WarpGrainSize.h"
#include "model-gen/mavro_core/WarpMode.h"
#include "src/main/cpp/core/TimeTypes.h"

namespace engine {
class Context;
class SampleStream;
} // namespace engine

namespace mvr::core {

class OnsetEventTimelineNode;

class TimeStretchEngine : public base::core::RefCountable {
public:
    // The background engine; the caller takes the first reference.
    static TimeStretchEngine* createForBackgroundProcessing();

    ~TimeStretchEngine() override = default;

    virtual void setWarpMode(WarpModeEnum mode, WarpGrainSizeEnum grainSize) = 0;
    // stopSeconds and fadeSeconds: where a raw voice ends and how long its end fade lasts, in source time.
    virtual void start(engine::SampleStream* stream, bool reverse, bool flag, engine::time_fx1616 time,
                       float stopSeconds, float fadeSeconds) = 0;
    virtual void setOnsetSettings(OnsetEventTimelineNode* onsets, PreserveTransientsModeEnum preserveTransients,
                                  TransientRateEnum transientRate, bool onsetFlag) = 0;
    virtual void setTransposeExpression(float semitones, float slope) = 0;
    virtual void setFormantExpression(float semitones, float slope) = 0;
    // Source seconds, and source seconds per quarter note (0 for a voice that is not warped).
    virtual void setWarpMarker(double seconds, double secondsPerBeat) = 0;
    virtual void setSampleStopTime(float seconds) = 0;
    virtual void setSubtractTransposeFromFormant(bool subtract) = 0;
    virtual void setFormantEnvelopeResolution(int resolution) = 0;
    virtual void setGainExpression(float value, float slope) = 0;
    virtual void setLevelExpression(float value, float slope) = 0;
    virtual void setPanExpression(float value, float slope) = 0;
    virtual void setAudioProcessingDelay(int frames) = 0;
    // Renders the block's frames [first, last) into (or, with add, onto) the interleaved stereo buffer;
    // false when a late task silenced the voice in this call.
    virtual bool process(engine::Context const* ctx, float* out, unsigned first, unsigned last, bool add) = 0;
    virtual bool isStillProcessing() const = 0;
    virtual void stop(engine::Context const* ctx) = 0;

    // The owner lets go of the engine: what the engine keeps of its own background work is dropped, so
    // that the last task still queued ends its life. Nothing but the release may follow.
    virtual void shutdown() {}
};

} // namespace mvr::core
