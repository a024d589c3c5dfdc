/*
 * Runs one audio voice on a time-stretch engine and decides whether a new event can carry on the
 * voice already playing. Most calls go straight to the engine and do nothing when there is none.
 * Beside the engine, the class keeps the settings given to start and its own estimate of the
 * source position, which setWarpMarker sets and processRange moves on. shouldContinueOldVoice
 * compares a new event with these, so the estimate has to be kept up by calling processRange for
 * each range played.
 */
#include "stretch/TimeStretchAudioPlayerProcessor.h"

#include "src/main/cpp/core/Context.h"

#include <cmath>

namespace mvr::core {

namespace {

// The note expression types an audio voice takes.
constexpr int32_t TRANSPOSE = 2;
constexpr int32_t GAIN = 3;
constexpr int32_t PAN = 4;
constexpr int32_t LEVEL = 10;
constexpr int32_t FORMANT = 12;

// Source positions closer than this continue a voice.
constexpr double CONTINUATION_TOLERANCE = 0.001;

} // namespace

TimeStretchAudioPlayerProcessor::TimeStretchAudioPlayerProcessor()
    : TimeStretchAudioPlayerProcessor(
          base::core::SmartPtr<TimeStretchEngine>(TimeStretchEngine::createForBackgroundProcessing())) {}

TimeStretchAudioPlayerProcessor::TimeStretchAudioPlayerProcessor(base::core::SmartPtr<TimeStretchEngine> engine)
    : mEngine(std::move(engine)) {}

TimeStretchAudioPlayerProcessor::~TimeStretchAudioPlayerProcessor() {
    // Shut down explicitly, before the smart pointer gives up its reference.
    if (mEngine)
        mEngine->shutdown();
}

void TimeStretchAudioPlayerProcessor::start(engine::SampleStream* stream, OnsetEventTimelineNode* onsets, bool preview,
                                            WarpModeEnum warpMode, PreserveTransientsModeEnum preserveTransients,
                                            TransientRateEnum transientRate, WarpGrainSizeEnum grainSize,
                                            bool onsetFlag, bool reverse, bool subtract, engine::time_fx1616 time,
                                            float stopSeconds, float fadeSeconds) {
    // The settings are stored ahead of the engine check because shouldContinueOldVoice compares
    // against them later. Source position and tempo are not set here; they come with
    // setWarpMarker.
    mStream = stream;
    mReverse = reverse;
    mOnsetFlag = onsetFlag;
    mSubtractTransposeFromFormant = subtract;
    mWarpMode = warpMode;
    mPreserveTransientsMode = preserveTransients;
    mTransientRate = transientRate;
    mGrainSize = grainSize;
    if (!mEngine)
        return;
    mEngine->setWarpMode(warpMode, grainSize);
    mEngine->start(stream, reverse, preview, time, stopSeconds, fadeSeconds);
    mEngine->setOnsetSettings(onsets, preserveTransients, transientRate, onsetFlag);
    // Neutral values with no slope, so that transpose, gain, level and pan of an earlier voice do
    // not carry over into this one.
    mEngine->setTransposeExpression(0.0f, 0.0f);
    mEngine->setSubtractTransposeFromFormant(subtract);
    mEngine->setGainExpression(1.0f, 0.0f);
    mEngine->setLevelExpression(1.0f, 0.0f);
    mEngine->setPanExpression(0.0f, 0.0f);
}

void TimeStretchAudioPlayerProcessor::stop(engine::Context const* ctx, bool) {
    if (mEngine)
        mEngine->stop(ctx);
    // Only the stream is let go; the settings and the position estimate stay as they are.
    mStream = nullptr;
}

void TimeStretchAudioPlayerProcessor::processRange(engine::Context const* ctx, unsigned start, unsigned end,
                                                   float* stereo) {
    if (mEngine)
        mEngine->process(ctx, stereo, start, end, true);
    // With zero seconds per beat the estimate stands still.
    if (mSecondsPerBeat != 0.0) {
        engine::BeatTime const duration =
            ctx->getBeatTimeDurationForRange(engine::time_fx1616(start << 8), engine::time_fx1616(end << 8));
        // The duration is in 32.32 beats, so it is scaled by 2^-32 and then turned into seconds.
        // Half a beat is 2147483648, and at 0.5 seconds per beat it moves the position by 0.25.
        mSourcePosition += double(duration) * (1.0 / 4294967296.0) * mSecondsPerBeat;
    }
}

void TimeStretchAudioPlayerProcessor::setWarpMarker(double position, double secondsPerBeat) {
    if (mEngine)
        mEngine->setWarpMarker(position, secondsPerBeat);
    // Replaces the estimate outright, which also drops any rounding error summed up since the last
    // marker.
    mSourcePosition = position;
    mSecondsPerBeat = secondsPerBeat;
}

void TimeStretchAudioPlayerProcessor::setSampleStopTime(float seconds) {
    if (mEngine)
        mEngine->setSampleStopTime(seconds);
}

// True when the new event has the same settings and starts where the old voice has arrived. The
// stream is not compared, so the result says nothing about it.
bool TimeStretchAudioPlayerProcessor::shouldContinueOldVoice(WarpModeEnum warpMode,
                                                             PreserveTransientsModeEnum preserveTransients,
                                                             TransientRateEnum transientRate,
                                                             WarpGrainSizeEnum grainSize, bool onsetFlag, bool reverse,
                                                             bool subtract, double position,
                                                             double secondsPerBeat) const {
    if (!mEngine || warpMode != mWarpMode)
        return false;
    // These two modes skip the checks on transients, grain size, onset flag and tempo, so a change
    // in those alone does not break the voice.
    bool const plain = warpMode == WarpModeEnum::RAW || warpMode == WarpModeEnum::REPITCH;
    if (!plain &&
        (preserveTransients != mPreserveTransientsMode || transientRate != mTransientRate || grainSize != mGrainSize))
        return false;
    if (subtract != mSubtractTransposeFromFormant || reverse != mReverse)
        return false;
    // The tolerance is in seconds and absorbs rounding in the summed position. With the estimate
    // at 2.0, an event at 2.0005 continues the voice and one at 2.002 does not.
    bool const samePosition = std::fabs(position - mSourcePosition) < CONTINUATION_TOLERANCE;
    if (plain)
        return samePosition;
    // The tempo can be compared exactly because it is stored as given and never calculated with in
    // place.
    return onsetFlag == mOnsetFlag && samePosition && secondsPerBeat == mSecondsPerBeat;
}

void TimeStretchAudioPlayerProcessor::setExpression(int32_t type, double value, double slope) {
    if (!mEngine)
        return;
    // The engine gets both numbers in single precision. Types outside the five listed are ignored,
    // so a caller may pass on every expression it receives.
    float const v = float(value);
    float const s = float(slope);
    switch (type) {
    case TRANSPOSE:
        mEngine->setTransposeExpression(v, s);
        break;
    case GAIN:
        mEngine->setGainExpression(v, s);
        break;
    case PAN:
        mEngine->setPanExpression(v, s);
        break;
    case LEVEL:
        mEngine->setLevelExpression(v, s);
        break;
    case FORMANT:
        mEngine->setFormantExpression(v, s);
        break;
    default:
        break;
    }
}

void TimeStretchAudioPlayerProcessor::setFormantEnvelopeResolution(int resolution) {
    if (mEngine)
        mEngine->setFormantEnvelopeResolution(resolution);
}

void TimeStretchAudioPlayerProcessor::setAudioProcessingDelay(int samples) {
    if (mEngine)
        mEngine->setAudioProcessingDelay(samples);
}

bool TimeStretchAudioPlayerProcessor::isStillProcessing() const {
    // Without an engine the voice counts as idle.
    return mEngine && mEngine->isStillProcessing();
}

} // namespace mvr::core
