// The clip launcher of a track. Chunk by chunk it decides what the track plays (its arrangement, one
// launcher clip, nothing, or a recording into a launcher slot) and writes that as clip commands to its
// one outport, ahead of the track's clip and lane sequencers. Launch requests wait as the one queued
// action until their quantisation grid point; a launched clip may arm a follow action.
//
// The track node builds it through the processor creator, owns it, links itself as the host with
// setInitialState and calls the queue operations while a chunk's changes are applied. Audio thread only
// after construction; queued actions live in the processor (no allocation when queuing).
#pragma once

#include "src/main/cpp/core/Processor.h"
#include "src/main/cpp/port/EventOutport.h"
#include "src/main/include/engine/event/Events.h"
#include "src/main/model-cpp/sequencer/LaunchTiming.h"

#include <cstdint>
#include <memory>

namespace engine {
class ProcessorEnvironment;
}

namespace mvr::core {

class MatrixSlotNode;
class NoteClipEventNode;
class TrackSequencerHost;

// Work reaches this processor through direct calls, not ports: it has no inports, and the setters
// and queue methods only leave state for processing to read. That state is mMode with the clip and
// slot pointers, at most one queued launch and one follow action.
class TrackSequencerProcessor : public engine::Processor {
public:
    static constexpr engine::PortType CLIP_EVENT_PORT_TYPE = 21;
    static constexpr unsigned int OUTPORT_CAPACITY = 32;
    // The shortest time a clip without loop plays before its follow action: a quarter beat.
    static constexpr engine::BeatTime MINIMUM_FOLLOW_TIME = engine::BeatTime(1) << 30;

    // A new processor starts in STOPPED, not in the zero value ARRANGEMENT, so zeroed memory would
    // not give the same initial state.
    enum LauncherMode : int32_t {
        ARRANGEMENT = 0,
        CLIP = 1,
        STOPPED = 2,
        SLOT_RECORDING = 3,
    };

    // One kind of launch request. Two tests decide whether it is due, one against a tick and one
    // without, and execute then carries it out on the processor it is given.
    class LaunchAction {
    public:
        virtual ~LaunchAction() = default;
        // The pointers are results: the trigger point, fade delay and fade length found here have
        // the same types that execute takes by value.
        virtual bool shouldTriggerAt(engine::Context const* ctx, engine::BeatTimeTick const* tick, TriggerPoint* point,
                                     bool preFade, engine::BeatTime* fadeDelay, engine::BeatTime* fadeLength) = 0;
        // Reports a fade length only. Having no tick, trigger point or fade delay to hand out, it
        // leaves the caller to supply those for execute.
        virtual bool shouldTriggerNow(NoteClipEventNode* current, bool continueValid, engine::BeatTime* fadeLength) = 0;
        virtual void execute(engine::BeatTimeTick const* tick, TrackSequencerProcessor* processor,
                             engine::Context const* ctx, TriggerPoint point, engine::BeatTime fadeDelay,
                             engine::BeatTime fadeLength) = 0;
        virtual bool executesWhileStopped() = 0;
    };

    // A plain value that can be copied and reset by assignment. Its default-constructed state
    // means that no follow action is armed: queued is false and nextClip is null.
    class FollowAction {
    public:
        FollowAction() = default;
        FollowAction(engine::time_fx1616 time, engine::BeatTime beatTime, int type, engine::BeatTime delay,
                     engine::Context const* ctx, TrackSequencerProcessor* processor);

        bool isQueued() const { return queued; }
        void selectNextClip(TrackSequencerProcessor* processor);
        // Const, so it can only return its choice; it cannot store it in nextClip.
        NoteClipEventNode* computeNextClip(TrackSequencerProcessor* processor) const;
        // Takes a sample range, so a chunk can be counted down in parts, for instance up to a
        // launch and then from it.
        void countdown(TrackSequencerProcessor* processor, engine::Context const* ctx, int fromSample, int toSample);
        void launch(engine::BeatTimeTick const* tick, TrackSequencerProcessor* processor, engine::Context const* ctx,
                    TriggerPoint point);
        engine::BeatTime computeFadeTime(TrackSequencerProcessor* processor) const;

        bool queued = false;
        // In beat time units. MINIMUM_FOLLOW_TIME shows the scale: 1 << 30 is a quarter beat, so 1
        // << 32 is a whole one and half a beat is 1 << 31.
        engine::BeatTime countdownTime = 0;
        engine::BeatTime fadeTime = 0;
        int32_t type = 0;
        // Not owned. Copying the action copies just the address, so a clip that goes away must not
        // stay referenced here.
        NoteClipEventNode* nextClip = nullptr;
    };

    TrackSequencerProcessor(engine::ProcessorSpecification const& specification,
                            engine::ProcessorEnvironment const& environment);
    // Must be defined where the four action classes are complete, because destroying their
    // unique_ptr members needs the full types. Defaulting it in this header would break files that
    // include only the header.
    ~TrackSequencerProcessor() override;

    engine::Outport* getOutport(unsigned int index) override;
    engine::Inport* getInport(unsigned int) override { return nullptr; }
    unsigned int numInports() const override { return 0; }
    unsigned int numOutports() const override { return 1; }
    engine::ProcessableAndProcessFunc chooseProcessFunc(engine::ProcessableOptions* options) override;

    // Called by the track node.
    void setInitialState(TrackSequencerHost* track, bool playArrangement, NoteClipEventNode* clip);
    // Only raises a flag, so calling it several times before the flag is read has the same effect
    // as calling it once.
    void reinitializeAfterTrackActivate() { mNeedsReinitialization = true; }
    void setArmed(bool armed) { mArmed = armed; }
    bool isArmed() const { return mArmed; }
    void setAllowPlaybackWhileRecording(bool allow) { mAllowPlaybackWhileRecording = allow; }
    // False in just one case: armed while playback during recording is not allowed. With mArmed
    // false the result is true whatever the other flag says.
    bool shouldPlayArrangementWhileRecording() const { return mAllowPlaybackWhileRecording || !mArmed; }
    void queueMatrixClipPlayback(NoteClipEventNode* clip);
    void queueLaunchClipFromBeatTime(NoteClipEventNode* clip, engine::BeatTime beatTime, bool quantize);
    void queueMatrixSlotRecord(MatrixSlotNode* slot);
    void returnToArrangement();
    // Drops the waiting request only. The mode, the current clip and the follow action stay as
    // they are.
    void abortQueue() { mQueued = nullptr; }
    void purgeClipFromSequencer(NoteClipEventNode* clip);

    void processf(engine::Context const* ctx);

    // Launcher operations.
    void launch(engine::BeatTimeTick const* tick, engine::Context const* ctx, TriggerPoint point,
                engine::BeatTime fadeDelay, engine::BeatTime fadeLength);
    void launchClip(engine::BeatTimeTick const* tick, NoteClipEventNode* clip, engine::Context const* ctx,
                    engine::BeatTime start, bool newLaunch, engine::BeatTime fadeDelay, engine::BeatTime fadeLength,
                    bool keepAction);
    // Differs from launchClip in its inputs: a trigger point and an offset stand in place of a
    // start position and the newLaunch flag.
    void launchClipWithTriggerPoint(engine::BeatTimeTick const* tick, NoteClipEventNode* clip,
                                    engine::Context const* ctx, TriggerPoint point, engine::BeatTime offset,
                                    engine::BeatTime fadeDelay, engine::BeatTime fadeLength, bool keepAction);
    void launchArrangement(engine::BeatTimeTick const* tick, engine::Context const* ctx, bool abortOverride);
    void recordIntoSlot(engine::Context const* ctx, engine::BeatTimeTick const* tick, MatrixSlotNode* slot);
    engine::BeatTime calculateStartPositionForClip(engine::BeatTime position, engine::Context const* ctx,
                                                   NoteClipEventNode* clip) const;
    void checkPlayingClipForLoopModification(engine::BeatTimeTick const* tick, engine::Context const* ctx);
    void updateTrackFeedback();

    // State, for the track node and tests.
    LauncherMode getMode() const { return mMode; }
    bool isStarted() const { return mStarted; }
    NoteClipEventNode* getCurrentClip() const { return mCurrentClip; }
    NoteClipEventNode* getPreviousClip() const { return mPreviousClip; }
    MatrixSlotNode* getRecordingSlot() const { return mRecordingSlot; }
    // Null when nothing waits. The object belongs to the processor, so callers must not delete it.
    LaunchAction* getQueuedAction() const { return mQueued; }
    // Refers to the live member, which clearFollowAction overwrites in place. Copy it to compare
    // the state before and after a call.
    FollowAction const& getFollowAction() const { return mFollowAction; }
    engine::BeatTime getLaunchReference() const { return mLaunchReference; }
    TrackSequencerHost* getTrack() const { return mTrack; }

private:
    // Declared only, which is enough for the unique_ptr members below and keeps the definitions
    // out of this header.
    class LaunchClipAction;
    class LaunchClipFromBeatTimeAction;
    class LaunchArrangementAction;
    class RecordIntoSlotAction;

    // Assigning a fresh value resets all fields at once. A field added to FollowAction needs a
    // default initialiser, or it would be left without a defined cleared state.
    void clearFollowAction() { mFollowAction = FollowAction(); }
    // Frees nothing despite its name: the action object stays with its unique_ptr and can be
    // queued again.
    void deleteQueuedAction() { mQueued = nullptr; }
    // Overwrites whatever was waiting, so the latest request wins. The replaced action needs no
    // cleanup, since mQueued does not own it.
    void queue(LaunchAction* action) { mQueued = action; }

    void sendEvent(engine::ClipEvent const& event);
    // Const and returning a value, so building an event changes no launcher state; sending it is a
    // separate step.
    engine::ClipEvent makeEvent(int32_t type, engine::time_fx1616 time, engine::BeatTime beatTime) const;
    void sendStartClipEvent(engine::time_fx1616 time, engine::BeatTime beatTime, NoteClipEventNode* clip,
                            engine::BeatTime start, engine::BeatTime fadeDelay, engine::BeatTime fadeLength);
    void sendStopClipEvent(engine::time_fx1616 time, engine::BeatTime beatTime, NoteClipEventNode* clip,
                           engine::BeatTime fadeDelay, engine::BeatTime fadeLength);
    void sendStartArrangementEvent(engine::time_fx1616 time, engine::BeatTime beatTime);
    void sendStopArrangementEvent(engine::time_fx1616 time, engine::BeatTime beatTime);
    void sendAbortAutomationOverride(engine::time_fx1616 time, engine::BeatTime beatTime);
    // Takes a beat time but no time within the chunk, unlike the other senders.
    void sendJumpArrangementWhileStoppedEvent(engine::BeatTime beatTime);
    void sendStartSlotRecordingEvent(engine::time_fx1616 time, engine::BeatTime beatTime, MatrixSlotNode* slot);
    void sendStopSlotRecordingEvent(engine::time_fx1616 time, engine::BeatTime beatTime);
    void sendClipContentChangedEvent(engine::time_fx1616 time, engine::BeatTime beatTime, NoteClipEventNode* clip);
    void sendStopEvent(engine::time_fx1616 time, engine::BeatTime beatTime, engine::BeatTime fadeDelay,
                       engine::BeatTime fadeLength);
    // The mode's stop command at sample 0 (a slot recording keeps its mode).
    void stopAll(engine::Context const* ctx);
    void restart(engine::Context const* ctx);
    void handleRecordingEdges(engine::Context const* ctx);

    // Held by value, so a pointer to it is valid exactly as long as the processor lives.
    engine::EventOutport mOutport{CLIP_EVENT_PORT_TYPE, OUTPORT_CAPACITY};

    // Points at an action without owning it; null means that no request waits.
    LaunchAction* mQueued = nullptr;
    // With one reusable object per kind of request, two requests of the same kind cannot wait side
    // by side.
    std::unique_ptr<LaunchClipAction> mLaunchClipAction;
    std::unique_ptr<LaunchClipFromBeatTimeAction> mLaunchClipFromBeatTimeAction;
    std::unique_ptr<LaunchArrangementAction> mLaunchArrangementAction;
    std::unique_ptr<RecordIntoSlotAction> mRecordIntoSlotAction;

    FollowAction mFollowAction;
    TrackSequencerHost* mTrack = nullptr;
    // Clips and slots are held as plain pointers, which keep nothing alive. A clip node must leave
    // the sequencer before it is destroyed, or these would dangle.
    NoteClipEventNode* mCurrentClip = nullptr;
    NoteClipEventNode* mPreviousClip = nullptr;
    MatrixSlotNode* mRecordingSlot = nullptr;
    LauncherMode mMode = STOPPED;
    bool mStarted = false;
    // Starts true, so a new processor is in the same position as one whose track was just
    // reactivated.
    bool mNeedsReinitialization = true;
    bool mPurgedWhilePlaying = false;
    bool mAllowPlaybackWhileRecording = false;
    bool mArmed = false;
    engine::BeatTime mLaunchReference = 0;
    ClipLaunchValues mContentSnapshot;
    // Zero is also a real beat position, so this value cannot show by itself whether it is set;
    // the flag below starts false for that.
    engine::BeatTime mContinueAnchor = 0;
    bool mContinueValid = false;
};

} // namespace mvr::core
