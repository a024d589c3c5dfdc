// The engine side of the document's transport (and of each preview player's own transport): once per
// chunk, before any track runs, it works out the musical time of every sample of the chunk (tempo, beat
// position, beat increment, time signature, steady beat clock, accent, sixteenth/beat/bar ticks) and
// publishes it in the document's context, with delayed copies in five rings for processors that look back
// in time. It also owns the play state: start, stop, record arming, pre-roll, stop-after and offline
// rendering, and answers the transport model object's numbered messages.
//
// Threads: built on the "Object Manager" thread from the model transport (which it never reads again);
// everything else on the audio thread. Nothing on the chunk path allocates: the per-sample arrays are
// fixed at the largest chunk and the rings are made at construction. Owns the nodes of its tempo and
// crossfade atoms when those atoms have nodes.
//
// Owns the nodes of its tempo, crossfade and time-signature atoms, its groove, its Link component and its
// shared-memory helper when those have nodes, and the node of its MIDI clock slave, which it runs itself
// while MIDI clock is the sync source: the clock then gives the tempo, starts, stops and positions the
// transport. The loop node is attached, not owned.
#pragma once

#include "src/main/cpp/core/Context.h"
#include "src/main/cpp/core/TimeSignature.h"
#include "src/main/cpp/core/TimeTypes.h"
#include "src/main/cpp/core/TypedDelay.h"
#include "src/main/model-cpp/component/ComponentNode.h"

#include <cstdint>
#include <memory>

namespace engine {
class Arguments;
} // namespace engine

namespace mvr::preferences {
class AudioHostApiIoDevice;
} // namespace mvr::preferences

namespace mvr::core {

class AbletonLinkComponentNode;
class AutomationLaneNode;
class CueMarkerTimelineNode;
class DecimalValueAtomNode;
class EngineSharedMemoryHelperNode;
class EventTimelineNode;
class GrooveNode;
class MidiClockSlaveComponentNode;
class TimeSignatureValueAtomNode;
class Transport;
class TransportAutomationLanesProcessor;

// Twice the engine's sample rate, truncated: the length of each delay ring.
int32_t calculateMaxPdcBufferLength();
// 1 and 2 stay, everything else is 0.
int32_t convertAutomationWriteMode(int32_t mode);

class alignas(64) TransportNode : public ComponentNode {
public:
    static constexpr uint32_t MAX_CHUNK_FRAMES = 1024;
    // The value of an empty BeatTime field.
    static constexpr engine::BeatTime NO_BEAT_TIME = -(engine::BeatTime(1) << 32);
    // Used when the tempo atom has no node.
    static constexpr double DEFAULT_TEMPO = 120.0;
    // The first chunk after construction runs at these tempos, whatever the tempo atom holds.
    static constexpr double FIRST_CHUNK_TEMPO = 110.0;
    static constexpr double FIRST_CHUNK_PREVIEW_TEMPO = 120.0;

    // Model to node.
    enum Message : unsigned int {
        SET_PLAYBACK_START_TIME = 0,            // BeatTime
        SET_PLAYBACK_START_TIME_IN_SECONDS = 1, // double
        SET_PLAYBACK_STOP_AFTER_DURATION = 2,   // double beats
        SET_LOOP_START_TIME_IN_SECONDS = 3,     // double
        REQUEST_TRANSPORT_STOP = 4,
        TRANSPORT_READY_TO_START = 8,
        SET_IS_PLAYING = 9,                       // bool, preview players only
        SET_RECORD = 12,                          // bool
        SET_OVERDUB_WHEN_RECORDING = 13,          // bool
        SET_OVERDUB_PLAYING_LAUNCHER_CLIPS = 14,  // bool
        SET_PUNCH_IN = 15,                        // bool
        SET_PUNCH_OUT = 16,                       // bool
        SET_RENDERING = 17,                       // bool
        SET_AUTOMATION_WRITE_MODE = 18,           // int32 ordinal
        SET_PRE_ROLL = 19,                        // int32 bars
        SET_WRITE_ARRANGER_AUTOMATION = 20,       // bool
        SET_WRITE_CLIP_LAUNCHER_AUTOMATION = 21,  // bool
        SET_QUEUED_ARRANGER_LAUNCH_POSITION = 22, // double beats, bool quantized
        SYNCHRONIZE_TO_HOST = 24,
        SYNCHRONIZE_TO_MIDI_CLOCK_BEAT = 25,
        SYNCHRONIZE_TO_ABLETON_LINK = 26,
    };
    // Node to model.
    enum Report : unsigned int {
        REPORT_PLAYBACK_START_TIME = 0, // BeatTime
        REPORT_TRANSPORT_STARTING = 5,
        REPORT_TRANSPORT_STARTED = 6,
        REPORT_TRANSPORT_STOPPED = 7,
        REPORT_RECORD = 10,                    // bool
        REPORT_WRITE_ARRANGER_AUTOMATION = 11, // bool
        REPORT_JUMPED_TO_QUEUED_POSITION = 23,
    };
    enum SyncSource : int32_t { SYNC_HOST = 0, SYNC_MIDI_CLOCK = 1, SYNC_ABLETON_LINK = 2 };
    enum StartState : int32_t { STOPPED = 0, WAITING_FOR_LINK = 1, PLAYING = 2 };
    // Bits of the state-flags ring.
    static constexpr char FLAG_PLAYING = 1;
    static constexpr char FLAG_STARTED = 2;
    static constexpr char FLAG_STOPPED = 4;

    explicit TransportNode(Transport* transport);
    ~TransportNode() override;

    void onMessage(unsigned int message, engine::Arguments const* arguments) override;

    // The chunk, in this order (the document's root node calls them).
    void processf(engine::Context const* context, int totalProcessingDelay);
    void applyContext(engine::Context const* source, engine::Context* target, int totalProcessingDelay);
    void modifyContextFromAutomationPlayback(engine::Context* context);
    void afterProcess(engine::Context const* context);

    // The steps of processf.
    void calculateTempoArray(engine::Context const* context);
    void calculateBeatTimeArray(engine::Context const* context);
    void calculateTimeSignatureArray(engine::Context const* context);
    void calculateSteadyBeatTimeArray(engine::Context const* context);
    void calculateAccentArray(engine::Context const* context);
    void calculateBeattimeTicks(engine::Context const* context, int index);
    void updateDelayedBeattimeArrays(engine::Context const* context);

    // Play state.
    void startPlaying();
    void stopPlaying();
    void transportStarted();
    void transportStopped();
    void transportStarting();
    void requestTransportStop();
    // Offline and real-time rendering (the bounce and render tasks). A transport that plays (or waits for
    // Link) when a render is prepared stops there, as the application hears, so that the render starts
    // from a stopped transport whatever it was doing: the stop's chunk ends what the tracks play, and
    // their clips start again from the render's start. It stays stopped after the render.
    void prepareRendering(engine::BeatTime start);
    void beginRendering(engine::BeatTime start);
    void endRendering(engine::BeatTime end);

    engine::BeatTime getBeatTime() const { return mCurrentBeatTime; }
    bool isPlaying() const { return mPlaying; }
    // The playback start position, the current and the previous beat time.
    void setBeatTime(engine::BeatTime beatTime);
    // Pre-roll bars times the bar length of the chunk's first signature; 0 without pre-roll.
    engine::BeatTime getBeatTimeOffsetForPreRoll() const;
    void setIsPreviewTransport(bool preview) { mIsPreviewTransport = preview; }
    bool isPreviewTransport() const { return mIsPreviewTransport; }
    void setAutomationWriteMode(int mode) { mAutomationWriteMode = mode; }
    void setWriteAutomation(bool write) { mWriteArrangerAutomation = write; }
    // Not owned. The loop node knows its transport and detaches itself when it goes (beforeDeletion or its
    // destructor), so that the transport never reads a freed node; null detaches.
    void setLoopNode(CueMarkerTimelineNode* loop);
    CueMarkerTimelineNode* getLoopNode() const { return mLoopNode; }
    // Bytes of the readout: the beat position at the output and the phase in the Link quantum.
    static constexpr uint64_t READOUT_BYTES = 2 * sizeof(double);

    // Read-outs of the state, for the root node, the devices and the tests.
    int32_t getStartState() const { return mStartState; }
    int32_t getSyncSource() const { return mSyncSource; }
    bool isRecording() const { return mRecording; }
    bool isRecordArmed() const { return mRecordArmed; }
    bool isRendering() const { return mRendering; }
    engine::BeatTime getPlaybackStartPosition() const { return mPlaybackStartPosition; }
    engine::BeatTime getPreviousBeatTime() const { return mPreviousBeatTime; }
    engine::BeatTime getSteadyBeatClock() const { return mSteadyBeatClock; }
    engine::BeatTime getElapsedBeatTime() const { return mElapsedBeatTime; }
    engine::BeatTime getStopAfterDuration() const { return mStopAfterDuration; }
    engine::BeatTime getPreRollTarget() const { return mPreRollTarget; }
    engine::BeatTime getQueuedLaunchPosition() const { return mQueuedLaunchPosition; }
    bool isQueuedLaunchQuantized() const { return mQueuedLaunchQuantized; }
    int32_t getPreRoll() const { return mPreRoll; }
    int32_t getAutomationWriteMode() const { return mAutomationWriteMode; }
    double getTimeInSeconds() const { return mTimeInSeconds; }
    double getPlaybackStartTime() const { return mPlaybackStartTime; }
    double getLoopStartTime() const { return mLoopStartTime; }
    bool isFirstChunk() const { return mFirstChunk; }
    int32_t getDelayCapacity() const { return mDelayCapacity; }
    double const* getTempos() const { return mTempos; }
    engine::BeatTime const* getBeatTimes() const { return mBeatTimes; }
    engine::BeatTime const* getBeatIncrements() const { return mBeatIncrements; }
    engine::TimeSignature const* getTimeSignatures() const { return mTimeSignatures; }
    engine::BeatTimeTick const* getTicks() const { return mTicks; }
    uint32_t getTickCount() const { return mTickCount; }
    engine::TypedDelay<engine::BeatTime> const& getDelayedBeatTimes() const { return mDelayedBeatTimes; }
    engine::TypedDelay<char> const& getDelayedStateFlags() const { return mDelayedStateFlags; }
    engine::TypedDelay<double> const& getDelayedTempos() const { return mDelayedTempos; }
    DecimalValueAtomNode* getTempoNode() const { return mTempoNode; }
    TimeSignatureValueAtomNode* getTimeSignatureNode() const { return mTimeSignatureNode; }
    GrooveNode* getGrooveNode() const { return mGrooveNode; }
    AbletonLinkComponentNode* getLinkNode() const { return mLinkNode; }
    MidiClockSlaveComponentNode* getClockSlaveNode() const { return mClockSlaveNode; }
    EngineSharedMemoryHelperNode* getSharedMemoryHelperNode() const { return mHelperNode; }
    float const* getAccents() const { return mAccents; }
    engine::BeatTime const* getContinuousBeatTimes() const { return mContinuousBeatTimes; }
    engine::BeatTime getLinkOffset() const { return mLinkOffset; }
    bool isLinkResyncPending() const { return mLinkResync; }
    bool isRecordingStartedAtSet() const { return mRecordingStartedAt >= 0; }

    // Time-signature automation. The transport's automation lanes processor (two clip-event inports, no
    // outports), which the master track runs with its sequencers before modifyContextFromAutomationPlayback;
    // its one lane plays into the time-signature node (none without that node).
    TransportAutomationLanesProcessor* getAutomationLanesProcessor() const { return mAutomationLanes.get(); }
    AutomationLaneNode* getTimeSignatureLane() const { return mTimeSignatureLane.get(); }
    // Audio thread: the event timeline of time-signature changes that the lane plays (borrowed), or none.
    void setTimeSignatureTimeline(EventTimelineNode* timeline);

private:
    // The device that carries the start and stop handshake; null when the engine's device is not a host
    // API's device (offline rendering, tests), in which case the contract's default behaviour runs here.
    preferences::AudioHostApiIoDevice* hostDevice() const;
    // The tempo of sample i from the tempo node (or the default tempo without one).
    double tempoNodeValueAt(unsigned int i) const;
    // Whether the launch quantisation accepts a queued launch at this tick boundary.
    bool acceptsQueuedLaunchAt(engine::DetailedBeatTime const& position) const;
    void reportBool(unsigned int report, bool value);
    void reportToModel(unsigned int report);
    // The beat loop of a playing chunk. stepPlainly is the loop of a chunk in which only the clock steps
    // (false, with the clock's state as before, where the chunk needs stepWithEvents, the loop that also
    // takes queued launches, ends pre-rolls, wraps at the loop's end and punches in and out).
    template <typename StepAt>
    bool stepPlainly(unsigned int len, int64_t divisor, StepAt& stepAt);
    template <typename StepAt>
    void stepWithEvents(unsigned int len, bool linkDrive, engine::BeatTime const* linkBeats, StepAt& stepAt);
    // Fills mTimeSignatures[from, len) with one signature, skipping what already holds it.
    void fillTimeSignatures(unsigned int from, unsigned int len, engine::TimeSignature const& signature);

    // The signature of the chunk's first sample, as pre-roll and Link use it.
    engine::TimeSignature firstSignature() const;
    // q for the signature, in BeatTime; never below one quarter note.
    static engine::BeatTime linkQuantumOf(engine::TimeSignature const& signature);
    bool linkOnline() const;
    // The sync source is MIDI clock and the slave has an input to follow.
    bool followsMidiClock() const;
    // Runs the slave and takes its song position and running state over.
    void followMidiClock(engine::Context const* context);

    DecimalValueAtomNode* mTempoNode = nullptr;
    DecimalValueAtomNode* mCrossfadeNode = nullptr;
    TimeSignatureValueAtomNode* mTimeSignatureNode = nullptr;
    GrooveNode* mGrooveNode = nullptr;
    AbletonLinkComponentNode* mLinkNode = nullptr;
    MidiClockSlaveComponentNode* mClockSlaveNode = nullptr;
    EngineSharedMemoryHelperNode* mHelperNode = nullptr;
    CueMarkerTimelineNode* mLoopNode = nullptr;

    int32_t mDelayCapacity;
    int32_t mSyncSource = SYNC_HOST;
    int32_t mStartState = STOPPED;
    engine::BeatTime mPlaybackStartPosition = 0;
    engine::BeatTime mElapsedBeatTime = 0;
    double mPlaybackStartTime = 0.0;
    engine::BeatTime mStopAfterDuration = 0;
    engine::BeatTime mCurrentBeatTime = 0;
    engine::BeatTime mPreviousBeatTime = 0;
    engine::BeatTime mSteadyBeatClock = 0;
    engine::BeatTime mContinuousBeatTime = 0;
    double mTimeInSeconds = 0.0;
    double mLoopStartTime = 0.0;
    int64_t mBeatRemainder = 0;
    engine::BeatTime mQueuedLaunchPosition = NO_BEAT_TIME;
    bool mQueuedLaunchQuantized = true;
    engine::BeatTime mJumpedFrom = 0;
    engine::BeatTime mJumpedTo = 0;
    bool mPlaying = false;
    bool mRecording = false;
    bool mOverdubWhenRecording = false;
    bool mOverdubPlayingLauncherClips = false;
    bool mRecordArmed = false;
    bool mJumped = false;
    bool mJumpedFromLoop = false;
    bool mStarted = false;
    bool mStopped = false;
    bool mFirstChunk = true;
    bool mRendering = false;
    bool mPunchIn = false;
    bool mPunchOut = false;
    bool mClearBuffers = false;
    int32_t mPreRoll = 0;
    engine::BeatTime mPreRollTarget = NO_BEAT_TIME;
    int32_t mPreRollEndOffset = INT32_MIN;
    int32_t mJumpedAt = -1;
    int32_t mRecordingStartedAt = -1;
    int32_t mRecordingStoppedAt = -1;
    engine::TimeSignature mTimeSignatures[MAX_CHUNK_FRAMES];
    // Whether one signature is in force for the whole chunk (no event changed it after its first sample).
    bool mSignatureHeldForChunk = false;
    // The first mFilledSignatureLength entries of mTimeSignatures all hold mFilledSignature (every field),
    // so a chunk with the same signature throughout need not write them again.
    engine::TimeSignature mFilledSignature;
    unsigned int mFilledSignatureLength = 0;
    // Whether this chunk's beat times never fall (no jump, no backward step), set by the beat loop.
    bool mBeatTimesRise = false;
    // The chunk's tempo array holds one tempo (calculateTempoArray filled it at once).
    bool mTempoHeld = false;
    double mTempos[MAX_CHUNK_FRAMES] = {};
    float mAccents[MAX_CHUNK_FRAMES] = {};
    engine::BeatTime mBeatTimes[MAX_CHUNK_FRAMES] = {};
    engine::BeatTime mContinuousBeatTimes[MAX_CHUNK_FRAMES + 2] = {};
    engine::BeatTime mSteadyBeatTimes[MAX_CHUNK_FRAMES] = {};
    engine::BeatTime mBeatIncrements[MAX_CHUNK_FRAMES] = {};
    engine::BeatTimeTick mTicks[MAX_CHUNK_FRAMES];
    engine::BeatTime mBlockStep = 0;
    uint32_t mTickCount = 0;
    int32_t mLastTickNumber[2] = {-1, -1};
    int32_t mAutomationWriteMode = 0;
    bool mWriteArrangerAutomation = false;
    bool mWriteClipLauncherAutomation = false;
    bool mIsPreviewTransport = false;
    engine::BeatTime mLinkOffset = 0;
    bool mLinkResync = false;
    engine::TypedDelay<engine::BeatTime> mDelayedBeatTimes;
    engine::TypedDelay<engine::BeatTime> mDelayedBeatIncrements;
    engine::TypedDelay<engine::BeatTime> mDelayedSteadyBeatTimes;
    engine::TypedDelay<char> mDelayedStateFlags;
    engine::TypedDelay<double> mDelayedTempos;
    // Time-signature automation (see getAutomationLanesProcessor).
    std::unique_ptr<TransportAutomationLanesProcessor> mAutomationLanes;
    std::unique_ptr<AutomationLaneNode> mTimeSignatureLane;
};

} // namespace mvr::core
