// The per-chunk processing context: everything a process function needs to know about the current chunk,
// its place in real time and in musical time, and the copies of itself for oversampled processors.
//
// The engine owns the main context and fills the sample-time and chunk fields; the transport fills the
// musical fields through the setters before the graph runs. Written on the audio thread before processing,
// then only read (also from the "audio" pool's threads) until the chunk ends.
//
// Per-sample arrays hold one entry per sample at the engine rate (len entries in the main context). An
// oversampled copy has len << k samples and reads entry s >> k; every lookup is kept inside the arrays.
#pragma once

#include "src/main/cpp/core/TimeSignature.h"
#include "src/main/cpp/core/TimeTypes.h"
#include "src/main/cpp/core/TypedDelay.h"

#include <algorithm>
#include <cstdint>

namespace engine {

class AudioBuffer;
struct Event;

enum AutomationWriteMode : int32_t {};

class Context {
public:
    static constexpr int MAX_OVERSAMPLING_EXPONENT = 4;

    Context() = default;
    // Copies leave the links to oversampled copies null.
    Context(Context const& other) { copyFrom(other); }
    explicit Context(Context const* other) { copyFrom(*other); }

    static Context* clone(Context const* from) { return new Context(from); }
    static void cloneToPreallocated(Context const* from, Context* to) { to->copyFrom(*from); }

    // Copies this context into target at 2^k times the rate and links it as this context's copy for k.
    void createOversampledCopy(Context* target, int k);
    Context* getOversampledContext(unsigned k) const { return mOversampledContexts[k - 1]; }

    // Setters.
    void setSampleRate(double sampleRate) {
        mSampleRate = sampleRate;
        mInvSampleRate = 1.0 / sampleRate;
    }
    void setSampleTime(uint64_t sampleTime) { mSampleTime = sampleTime; }
    void setSampleTimeSinceEngineStart(uint64_t sampleTime) { mSampleTimeSinceEngineStart = sampleTime; }
    void setLen(unsigned len) {
        mLen = len;
        mInvLen = 1.0f / float(len);
    }
    void setFullLen(unsigned fullLen) { mFullLen = fullLen; }
    void setIoDeviceOffset(unsigned offset) { mIoDeviceOffset = offset; }
    void setTempoArray(double const* tempos);
    void setTimeSignatureArray(TimeSignature const* signatures) { mTimeSignatures = signatures; }
    void setBeatTime(BeatTime beatTime, BeatTime steadyBeatTime) {
        mBeatTime = beatTime;
        mSteadyBeatTime = steadyBeatTime;
    }
    void setTimeInSeconds(double seconds) { mTimeInSeconds = seconds; }
    void setBeatTimeArray(BeatTime* beatTimes, BeatTime* continuousBeatTimes, BeatTime* steadyBeatTimes) {
        mBeatTimes = beatTimes;
        mContinuousBeatTimes = continuousBeatTimes;
        mSteadyBeatTimes = steadyBeatTimes;
    }
    void setBeatTimeDiffArray(BeatTime* beatTimeDiffs, BeatTime blockStepInBeatTime) {
        mBeatTimeDiffs = beatTimeDiffs;
        mBlockStepInBeatTime = blockStepInBeatTime;
    }
    void setBeatTimeTicks(BeatTimeTick* ticks, uint32_t count) {
        mBeatTimeTicks = ticks;
        mBeatTimeTickCount = count;
    }
    void setAccentArray(float* accents) { mAccents = accents; }
    void setIsPlaying(bool playing) { mIsPlaying = playing; }
    void setIsRecording(bool recording) { mIsRecording = recording; }
    void setIsOverdubbing(bool whenRecording, bool playingLauncherClips) {
        mIsOverdubbingWhenRecording = whenRecording;
        mIsOverdubbingPlayingLauncherClips = playingLauncherClips;
    }
    void setShouldPoll(bool shouldPoll) { mShouldPoll = shouldPoll; }
    void setShouldClearAllBuffers(bool clear) { mShouldClearAllBuffers = clear; }
    void setTransportJumped(bool jumped) { mTransportJumped = jumped; }
    void setTransportJumpedFromLoop(bool jumped) { mTransportJumpedFromLoop = jumped; }
    void setTransportStartAndStop(bool start, bool stop) {
        mTransportStart = start;
        mTransportStop = stop;
    }
    void setTransportJumpedAt(int sample, BeatTime from, BeatTime to) {
        mTransportJumpedAt = sample;
        mJumpFrom = from;
        mJumpTo = to;
    }
    void setLoop(bool enabled, BeatTime start, BeatTime end) {
        mIsLoopEnabled = enabled;
        mLoopStart = start;
        mLoopEnd = end;
    }
    void setRecordingWasStartedAt(int sample) { mRecordingWasStartedAt = sample; }
    void setRecordingWasStoppedAt(int sample) { mRecordingWasStoppedAt = sample; }
    void setShuffleSettings(double amount, double rate) {
        mShuffleAmount = amount;
        mShuffleRate = rate;
    }
    void setWriteArrangerAutomation(bool write) { mWriteArrangerAutomation = write; }
    void setWriteClipLauncherAutomation(bool write) { mWriteClipLauncherAutomation = write; }
    void setAutomationWriteMode(AutomationWriteMode mode) { mAutomationWriteMode = mode; }
    void setCrossfaderOutput(AudioBuffer const* output) { mCrossfaderOutput = output; }
    void setTotalProcessingDelay(int delay) { mTotalProcessingDelay = delay; }
    void setAudioIoLatency(int latency) { mAudioIoLatency = latency; }
    void setDelayedBufferPointers(TypedDelay<BeatTime> const* beatTimesA, TypedDelay<BeatTime> const* beatTimeDiffs,
                                  TypedDelay<BeatTime> const* beatTimesB, TypedDelay<char> const* playing,
                                  TypedDelay<double> const* doubles) {
        mDelayedBeatTimesA = beatTimesA;
        mDelayedBeatTimeDiffs = beatTimeDiffs;
        mDelayedBeatTimesB = beatTimesB;
        mDelayedPlaying = playing;
        mDelayedDoubles = doubles;
    }
    void setWallClockNanos(int64_t nanos) { mWallClockNanos = nanos; }
    void setBlockTimeNanos(int64_t nanos) { mBlockTimeNanos = nanos; }
    void incrementIteration() { ++mIteration; }
    void checkInvariant() const {}

    // Plain fields.
    uint64_t getIteration() const { return mIteration; }
    unsigned getIoDeviceOffset() const { return mIoDeviceOffset; }
    unsigned getLen() const { return mLen; }
    unsigned getFullLen() const { return mFullLen; }
    float getInvLen() const { return mInvLen; }
    double getSampleRate() const { return mSampleRate; }
    double getInvSampleRate() const { return mInvSampleRate; }
    uint64_t getSampleTime() const { return mSampleTime; }
    uint64_t getSampleTimeSinceEngineStart() const { return mSampleTimeSinceEngineStart; }
    int getOversamplingExponent() const { return mOversamplingExponent; }
    int getTotalProcessingDelay() const { return mTotalProcessingDelay; }
    int getAudioIoLatency() const { return mAudioIoLatency; }
    int64_t getWallClockNanos() const { return mWallClockNanos; }
    int64_t getBlockTimeNanos() const { return mBlockTimeNanos; }
    double getTimeInSeconds() const { return mTimeInSeconds; }
    double getSecondsPerBeat() const { return mSecondsPerBeat; }
    int64_t getBeatTimePerSample() const { return mBeatTimePerSample; }
    BeatTime getBeatTime() const { return mBeatTime; }
    BeatTime getSteadyBeatTime() const { return mSteadyBeatTime; }
    bool shouldPoll() const { return mShouldPoll; }
    bool shouldClearAllBuffers() const { return mShouldClearAllBuffers; }
    bool isPlaying() const { return mIsPlaying; }
    bool isRecording() const { return mIsRecording; }
    bool isOverdubbingWhenRecording() const { return mIsOverdubbingWhenRecording; }
    bool isOverdubbingPlayingLauncherClips() const { return mIsOverdubbingPlayingLauncherClips; }
    bool getWriteArrangerAutomation() const { return mWriteArrangerAutomation; }
    bool getWriteClipLauncherAutomation() const { return mWriteClipLauncherAutomation; }
    bool hasTransportJumped() const { return mTransportJumped; }
    bool hasTransportJumpedFromLoop() const { return mTransportJumpedFromLoop; }
    bool isTransportStart() const { return mTransportStart; }
    bool isTransportStop() const { return mTransportStop; }
    int getRecordingWasStartedAt() const { return mRecordingWasStartedAt; }
    int getRecordingWasStoppedAt() const { return mRecordingWasStoppedAt; }
    int getTransportJumpedAt() const { return mTransportJumpedAt; }
    BeatTime getJumpFrom() const { return mJumpFrom; }
    BeatTime getJumpTo() const { return mJumpTo; }
    bool isLoopEnabled() const { return mIsLoopEnabled; }
    BeatTime getLoopStart() const { return mLoopStart; }
    BeatTime getLoopEnd() const { return mLoopEnd; }
    double getShuffleRate() const { return mShuffleRate; }
    double getShuffleAmount() const { return mShuffleAmount; }
    AutomationWriteMode getAutomationWriteMode() const { return mAutomationWriteMode; }
    AudioBuffer const* getCrossfaderOutput() const { return mCrossfaderOutput; }
    TypedDelay<BeatTime> const* getDelayedBeatTimesA() const { return mDelayedBeatTimesA; }
    TypedDelay<BeatTime> const* getDelayedBeatTimeDiffs() const { return mDelayedBeatTimeDiffs; }
    TypedDelay<BeatTime> const* getDelayedBeatTimesB() const { return mDelayedBeatTimesB; }
    TypedDelay<char> const* getDelayedPlaying() const { return mDelayedPlaying; }
    TypedDelay<double> const* getDelayedDoubles() const { return mDelayedDoubles; }

    // Musical time at a sample of this chunk (s at this context's rate).
    BeatTime getBeatTimeAt(int s) const;
    // time_fx1616 is a plain int32, so the chunk-time form of getBeatTimeAt carries its own name.
    BeatTime getBeatTimeAtTime(time_fx1616 t) const { return getBeatTimeAt(int(t >> 8)); }
    BeatTime getBeatTimeAt(Event const& event) const;
    BeatTime getBeatTimeSteadyAt(int s) const;
    BeatTime getTickQuantizedBeatTimeAt(int s) const;
    BeatTime getBeatTimeDiffAt(int s) const;
    BeatTime getBeatTimeDiffAtAlsoWhenStopped(int s) const;
    // The steps of samples [from, to) summed, each as getBeatTimeDiffAt gives it; `forward` becomes false
    // when one of them is negative.
    BeatTime sumOfBeatTimeDiffs(int from, int to, bool& forward) const;
    // The first sample s in [from, to) at which `budget`, less the steps of samples [from, s), is no longer
    // above zero, or `to`; `consumed` becomes the sum of those steps.
    int findEndOfStepBudget(int from, int to, BeatTime budget, BeatTime& consumed) const;
    BeatTime getBlockStepInBeatTime() const { return mBlockStepInBeatTime; }
    BeatTime getBlockStepInBeatTimeAlsoWhenStopped() const { return BeatTime(mLen) * mBeatTimePerSample; }
    BeatTime samplesToBeatTime(time_fx1616 t) const;
    BeatTime getBeatTimeDurationForRange(time_fx1616 from, time_fx1616 to) const;
    BeatTime getBeatTimeDurationForRangeAlsoWhenStopped(time_fx1616 from, time_fx1616 to) const;
    time_fx1616 getTimeFromBeatTime(BeatTime d, time_fx1616 from, time_fx1616 to) const;
    double getTempoAt(int s) const;
    float getAccentAt(int s) const;
    TimeSignature getTimeSignature() const;
    TimeSignature const* getTimeSignatureAt(int s) const;
    BeatTimeTick const* getBeatTimeTickAt(unsigned i) const { return &mBeatTimeTicks[i]; }
    uint32_t getBeatTimeTickCount() const { return mBeatTimeTickCount; }
    BeatTime applyShuffleToBeatTime(BeatTime b) const { return b + shuffleOffset(b); }
    BeatTime applyShuffleToBeatTimeInverse(BeatTime b) const { return b - shuffleOffset(b); }
    bool isBeatTimeWithinBlock(BeatTime b) const;
    bool isBeatTimeWithinFrame(time_fx1616 t, BeatTime b) const;
    // How many entries before the newest one (the chunk's last sample) the entry of sample s lies in the
    // delayed histories, read `delay` samples back: max(0, len + delay - 1 - s), at the engine's rate. The
    // histories wrap it by their length.
    int64_t getDelayedHistoryDistance(int s, int delay) const {
        return std::max<int64_t>(0, int64_t(delay) + mLen - 1 - s) >> mOversamplingExponent;
    }
    BeatTime getBeatTimeDiffAtDelayed(int s, int delay) const;
    BeatTime getBeatTimeDiffAtDelayedAlsoWhenStopped(int s, int delay) const;
    int getOutputLatency(int x) const;
    double getWallTime(time_fx1616 t) const {
        return double(mSampleTimeSinceEngineStart + uint64_t(int64_t(t >> 8))) * mInvSampleRate;
    }
    time_fx1616 getTimeInBufferForWallTime(double seconds) const;
    bool isInsideBuffer(time_fx1616 t) const { return t != INT32_MAX && t != INT32_MIN && (t >> 8) < int64_t(mLen); }

    // The transport writes these directly: the pre-roll (count-in) flag and the sample, relative to this
    // chunk, at which the pre-roll ended (INT_MIN when there is none).
    bool isInPreRoll = false;
    int32_t preRollEndedAt = INT32_MIN;

private:
    // Member-wise; only copyFrom uses it, which then clears the links to oversampled copies.
    Context& operator=(Context const&) = default;
    void copyFrom(Context const& other);
    double tempo0() const { return mTempos ? mTempos[0] : 0.0; }
    // The number of engine-rate entries in the per-sample arrays (at least one).
    int arrayLength() const;
    // The array index of sample s, inside [0, arrayLength()).
    int arrayIndex(int64_t s) const;
    // continuousBeatTimes at sample s; one past the last entry is the last entry plus its step.
    BeatTime continuousBeatTimeAt(int64_t s) const;
    BeatTime tempoOffset(float samples) const;
    BeatTime tempoStep() const;
    BeatTime shuffleOffset(BeatTime b) const;

    Context* mOversampledContexts[MAX_OVERSAMPLING_EXPONENT] = {};
    BeatTime mBeatTime = 0;
    BeatTime mSteadyBeatTime = 0;
    double mTimeInSeconds = 0;
    double const* mTempos = nullptr;
    TimeSignature const* mTimeSignatures = nullptr;
    double mSecondsPerBeat = 0;
    bool mShouldPoll = false;
    bool mShouldClearAllBuffers = false;
    bool mIsPlaying = false;
    bool mIsRecording = false;
    bool mIsOverdubbingWhenRecording = false;
    bool mIsOverdubbingPlayingLauncherClips = false;
    bool mWriteArrangerAutomation = false;
    bool mWriteClipLauncherAutomation = false;
    bool mTransportJumped = false;
    bool mTransportJumpedFromLoop = false;
    bool mTransportStart = false;
    bool mTransportStop = false;
    BeatTime* mBeatTimes = nullptr;
    BeatTime* mContinuousBeatTimes = nullptr;
    BeatTime* mBeatTimeDiffs = nullptr;
    BeatTime* mSteadyBeatTimes = nullptr;
    float* mAccents = nullptr;
    BeatTime mBlockStepInBeatTime = 0;
    int32_t mRecordingWasStartedAt = -1;
    int32_t mRecordingWasStoppedAt = -1;
    int32_t mTransportJumpedAt = 0;
    BeatTime mJumpFrom = 0;
    BeatTime mJumpTo = 0;
    BeatTime mLoopStart = 0;
    BeatTime mLoopEnd = 0;
    bool mIsLoopEnabled = false;
    uint64_t mIteration = 0;
    double mShuffleRate = 0;
    double mShuffleAmount = 0;
    AutomationWriteMode mAutomationWriteMode = AutomationWriteMode(0);
    BeatTimeTick* mBeatTimeTicks = nullptr;
    uint32_t mBeatTimeTickCount = 0;
    int64_t mWallClockNanos = 0;
    TypedDelay<BeatTime> const* mDelayedBeatTimesA = nullptr;
    TypedDelay<BeatTime> const* mDelayedBeatTimeDiffs = nullptr;
    TypedDelay<BeatTime> const* mDelayedBeatTimesB = nullptr;
    TypedDelay<char> const* mDelayedPlaying = nullptr;
    TypedDelay<double> const* mDelayedDoubles = nullptr;
    int64_t mBlockTimeNanos = 0;
    uint64_t mSampleTime = 0;
    uint64_t mSampleTimeSinceEngineStart = 0;
    double mSampleRate = 0;
    double mInvSampleRate = 0;
    int64_t mBeatTimePerSample = 0;
    uint32_t mLen = 0;
    uint32_t mFullLen = 0;
    uint32_t mIoDeviceOffset = 0;
    float mInvLen = 0;
    int32_t mAudioIoLatency = 0;
    int32_t mOversamplingExponent = 0;
    int32_t mTotalProcessingDelay = 0;
    AudioBuffer const* mCrossfaderOutput = nullptr;
};

// Inline: every sequencer asks these several times per chunk and span.
inline int Context::arrayLength() const {
    int n = int(mLen >> mOversamplingExponent);
    return n > 0 ? n : 1;
}

inline int Context::arrayIndex(int64_t s) const {
    int64_t x = s >> mOversamplingExponent;
    if (x < 0)
        return 0;
    int last = arrayLength() - 1;
    return x > last ? last : int(x);
}

inline BeatTime Context::continuousBeatTimeAt(int64_t s) const {
    int64_t x = s >> mOversamplingExponent;
    int n = arrayLength();
    if (x >= n) {
        BeatTime step = mBeatTimeDiffs ? mBeatTimeDiffs[n - 1] : tempoStep();
        return mContinuousBeatTimes[n - 1] + step;
    }
    return mContinuousBeatTimes[x < 0 ? 0 : x];
}

inline BeatTime Context::getBeatTimeDurationForRange(time_fx1616 from, time_fx1616 to) const {
    // The block step is the sum of the chunk's beat increments. A step of 0 is taken as not given (a
    // context made without a transport, or one that never set it): the chunk's length then comes from
    // the per-sample table or the tempo like any other range, so that the sequencers still advance.
    // Where the transport set it, both ways give the same length.
    if (from >= 0 && from < 256 && int64_t(to >> 8) == int64_t(mLen) && mBlockStepInBeatTime != 0)
        return mBlockStepInBeatTime;
    int64_t first = from >> 8;
    int64_t end = std::min<int64_t>(mLen, to >> 8);
    if (mContinuousBeatTimes)
        return continuousBeatTimeAt(end) - continuousBeatTimeAt(first);
    int64_t samples = (end >> mOversamplingExponent) - (first >> mOversamplingExponent);
    return samplesToBeatTime(time_fx1616(samples << 8));
}

} // namespace engine
