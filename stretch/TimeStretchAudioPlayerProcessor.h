// The voice that plays one audio event of a clip for a note sequencer: keeps the event's warp settings,
// forwards everything to its stretch engine and follows where in the source it should be, so that the
// sequencer can tell whether a new event merely continues the voice that plays.
//
// Threads: every operation runs on the audio thread, called by the note sequencer; construction and
// destruction where the sequencer is built and destroyed (off the audio thread).
// Life: idle (no stream) -> start -> playing -> stop -> idle; after stop the engine still plays out its
// processing delay, which isStillProcessing tells.
#pragma once

#include "base/core/Object.h"
#include "src/main/model-cpp/sequencer/AudioPlayerProcessor.h"
#include "stretch/TimeStretchEngine.h"

namespace mvr::core {

class TimeStretchAudioPlayerProcessor final : public AudioPlayerProcessor {
public:
    // With the background stretch engine.
    TimeStretchAudioPlayerProcessor();
    // With the given engine (tests).
    explicit TimeStretchAudioPlayerProcessor(base::core::SmartPtr<TimeStretchEngine> engine);
    ~TimeStretchAudioPlayerProcessor() override;

    void start(engine::SampleStream* stream, OnsetEventTimelineNode* onsets, bool preview, WarpModeEnum warpMode,
               PreserveTransientsModeEnum preserveTransients, TransientRateEnum transientRate,
               WarpGrainSizeEnum grainSize, bool onsetFlag, bool reverse, bool subtract, engine::time_fx1616 time,
               float stopSeconds, float fadeSeconds) override;
    void stop(engine::Context const* ctx, bool deferred) override;
    void processRange(engine::Context const* ctx, unsigned start, unsigned end, float* stereo) override;
    void setWarpMarker(double position, double secondsPerBeat) override;
    void setSampleStopTime(float seconds) override;
    bool shouldContinueOldVoice(WarpModeEnum warpMode, PreserveTransientsModeEnum preserveTransients,
                                TransientRateEnum transientRate, WarpGrainSizeEnum grainSize, bool onsetFlag,
                                bool reverse, bool subtract, double position, double secondsPerBeat) const override;
    void setExpression(int32_t type, double value, double slope) override;
    void setFormantEnvelopeResolution(int resolution) override;
    void setAudioProcessingDelay(int samples) override;
    engine::SampleStream* getSampleStream() const override { return mStream; }
    bool isStillProcessing() const override;

    WarpModeEnum getWarpMode() const { return mWarpMode; }
    bool getReverse() const { return mReverse; }
    double getSourcePosition() const { return mSourcePosition; }
    double getSecondsPerBeat() const { return mSecondsPerBeat; }
    TimeStretchEngine* getEngine() const { return mEngine.get(); }

private:
    base::core::SmartPtr<TimeStretchEngine> mEngine;
    WarpModeEnum mWarpMode = WarpModeEnum::RAW;
    PreserveTransientsModeEnum mPreserveTransientsMode = PreserveTransientsModeEnum(0);
    TransientRateEnum mTransientRate = TransientRateEnum(0);
    WarpGrainSizeEnum mGrainSize = WarpGrainSizeEnum(0);
    bool mReverse = false;
    bool mOnsetFlag = false;
    bool mSubtractTransposeFromFormant = false;
    double mSourcePosition = 0;
    double mSecondsPerBeat = 0;
    engine::SampleStream* mStream = nullptr;
};

} // namespace mvr::core
