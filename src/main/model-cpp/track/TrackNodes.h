// The engine side of tracks and track groups. A track or group node carries two flags, its own "active"
// state and whether every enclosing group is active; a node processes only while both hold. A group node
// owns the nodes of its master track, main tracks (tracks and nested groups) and effect tracks, passes
// its effective state down, and gives the document's root node its recorders, buffer clearing and master
// track. A track node runs the track's signal path (see TrackNode).
//
// Threads: built on the "Object Manager" thread (initializeChildTracks included, before the node is
// reachable); messages, child changes, processRecorders and clearBuffers on the audio thread.
#pragma once

#include "src/main/model-cpp/component/ComponentNodeWithChildren.h"
#include "src/main/cpp/core/ChannelNoteModifier.h"
#include "src/main/cpp/processor/FixedDelayProcessor.h"
#include "src/main/cpp/processor/GenericPdcDelayProcessor.h"
#include "src/main/model-cpp/component/NodeChildContainer.h"
#include "src/main/model-cpp/matrix/LauncherSlotQueries.h"
#include "src/main/model-cpp/sequencer/TrackSequencerHost.h"
#include "src/main/model-cpp/track/AutoMonitorProcessor.h"

#include <memory>
#include <vector>

namespace engine {
class Context;
class EventOutport;
class NoteMuteProcessor;
class Outport;
class Processor;
template <typename E>
class NoteMergeProcessor;
} // namespace engine

namespace mvr::core {

class AudioDestinationNode;
class DeviceChainNode;
class NoteDestinationNode;
class NoteLedAtomNode;
class NoteObserverAtomNode;
class VuMeterNode;
class MidiParameterContainerNode;
class ClipSequencerProcessor;
class MatrixTrackSlotsNode;
class TimeSignatureValueAtomNode;
class TrackAutomationLanesProcessor;
class TrackLaneSequencerProcessor;
class TrackSequencerProcessor;
class NoteLaneSequencerChain;
struct TrackDelayLines;
class PreviewNotePlayerNode;
class TrackTimelineNode;
class TrackFeedbackNode;
class MavroDocumentNode;
class SourceSelectorNode;
class Track;
class TrackGroup;
class TrackMixerModuleNode;
class TrackOrTrackGroupBase;
class TrackRecorderNode;

class alignas(64) TrackOrTrackGroupNode : public ComponentNodeWithChildren {
public:
    // Without a model object (tests): the flags as given, never the master track.
    TrackOrTrackGroupNode(EngineObject const* object, bool active, bool parentActive)
        : ComponentNodeWithChildren(object), mActive(active), mParentActive(parentActive) {}
    // The object's own "active"; the enclosing groups' state from the model, so that the node is right
    // before any group tells it; the master flag only for a track directly in the document's active group.
    explicit TrackOrTrackGroupNode(TrackOrTrackGroupBase const* object);

    virtual void setDocumentNode(MavroDocumentNode* /*root*/) {}
    // Builds the node's children from the model; nothing for a track.
    virtual void initializeChildTracks(bool /*runAfterInit*/) {}
    virtual void processRecorders(engine::Context const* /*context*/) {}
    // The enclosing groups' effective state.
    virtual void onActiveChanged(bool parentActive) { mParentActive = parentActive; }

    bool isActive() const { return mActive; }
    bool isParentActive() const { return mParentActive; }
    bool canProcess() const { return mActive && mParentActive; }
    // The master track of the document's top-level group, that group active when the node was built.
    bool isMasterTrack() const { return mIsMasterTrack; }

    void doAddChildNode(unsigned int, EngineObjectNode*, size_t) override { unknownChildType(); }
    void doRemoveChildNode(unsigned int, EngineObjectNode*, size_t) override { unknownChildType(); }
    void doClearChildNodes(unsigned int) override { unknownChildType(); }

protected:
    void setActive(bool active) { mActive = active; }

private:
    bool mActive;
    bool mParentActive;
    bool mIsMasterTrack = false;
};

// The node of one track. Each chunk, in a fixed order: the sequencers (track sequencer, track lane
// sequencer, clip sequencer, automation lanes processor; on the master track they ran before the
// transport, through processForTransport), the preview notes, the note-lane chain, the clip audio and note
// delays, the track's source selector and note inputs with their monitoring mutes, the note merges around
// the MIDI parameter container, the input summation point and the input sum, the device chain (only while
// it has relevant input), the mixer with its sends, the post-FX note mute and delay, the note LED and
// source meter, and last the launcher feedback queue. A track without a device chain feeds its input sum
// to the mixer directly. Outports are the mixer's.
//
// The node is its clip launcher's host: the launcher's reports become messages to the model (22-25, 11)
// or feedback entries (4, 5, 8), and its clip choices are answered from the track's launcher column.
//
// Built by Track::doCreateNode (init, afterInit, setDocumentNode on the object-manager thread); a node
// built without a model object (tests) has only the group-facing flags and counts its buffer clears.
class alignas(64) TrackNode : public TrackOrTrackGroupNode, public TrackSequencerHost {
public:
    // Launcher reports waiting for the total processing delay; a full queue drops and counts.
    static constexpr size_t FEEDBACK_QUEUE_SIZE = 128;
    enum FeedbackKind : int32_t { FEEDBACK_LAUNCHED = 4, FEEDBACK_SLOT_RECORD = 5, FEEDBACK_BACK_TO_ARRANGEMENT = 8 };
    // Child type 0: automation lane nodes (owned); 1: the prerequisite tracks' nodes (references).
    enum ChildType : unsigned int { AUTOMATION_LANES = 0, PREREQUISITE_TRACKS = 1 };
    // Room kept in the prerequisite list so that additions on the audio thread do not allocate: as many
    // tracks as one parallel pass holds, so that a master can wait for every track of a large project.
    static constexpr size_t PREREQUISITE_RESERVE = 1024;

    TrackNode(EngineObject const* object, bool active, bool parentActive);
    explicit TrackNode(Track* track);
    TrackNode(TrackNode const&) = delete;
    TrackNode& operator=(TrackNode const&) = delete;
    ~TrackNode() override;

    void init() override;
    void afterInit() override;
    void setDocumentNode(MavroDocumentNode* root) override;
    void onMessage(unsigned int message, engine::Arguments const* arguments) override;
    engine::ProcessableAndProcessFunc chooseProcessFunc(engine::ProcessableOptions* options) override;
    // A track that can no longer process forgets what its buffers hold.
    void onActiveChanged(bool parentActive) override;
    // The mixer's outport; null without a mixer.
    engine::Outport* getOutport(unsigned int index) override;
    ComponentNode** getPrerequisites(int& count) const override;
    bool isOwnerOfChildType(unsigned int childType) override { return childType != PREREQUISITE_TRACKS; }
    NodeChildContainerBase* getChildContainer(unsigned int childType) const override;
    void doAddChildNode(unsigned int childType, EngineObjectNode* child, size_t index) override;
    void doRemoveChildNode(unsigned int childType, EngineObjectNode* child, size_t index) override;
    void doClearChildNodes(unsigned int childType) override;
    void clearBuffers() override;
    void processRecorders(engine::Context const* context) override;
    // The sequencers of the master track, before the transport computes the chunk's time signature.
    virtual void processForTransport(engine::Context const* context);

    // Audio thread.
    void processf(engine::Context const* context);
    // The source selector tells its track that the selected source changed.
    void sourceChanged();
    // Launcher reports, delivered to the model once the launched material is audible.
    bool queueFeedback(int32_t kind, EngineObject const* object);
    void processGuiFeedbackQueue(engine::Context const* context);
    size_t getPendingFeedbackCount() const { return (mFeedbackWrite + FEEDBACK_QUEUE_SIZE - mFeedbackRead) % FEEDBACK_QUEUE_SIZE; }
    uint32_t getDroppedFeedbackCount() const { return mDroppedFeedback; }

    int getBufferClearCount() const { return mBufferClears; }
    TrackMixerModuleNode* getMixer() const { return mMixer; }
    SourceSelectorNode* getSourceSelector() const { return mSourceSelector; }
    AudioDestinationNode* getInputSummationPoint() const { return mInputSummationPoint; }
    PreviewNotePlayerNode* getPreviewNoteProcessor() const { return mPreviewNotePlayer; }
    MidiParameterContainerNode* getMidiParameterContainer() const { return mMidiParameters; }
    TrackFeedbackNode* getTrackFeedback() const { return mFeedbackNode; }
    TrackTimelineNode* getTimeline() const { return mTimeline; }
    ClipSequencerProcessor* getClipSequencer() const { return mClipSequencer.get(); }
    NoteLaneSequencerChain* getNoteLanes() const { return mNoteLanes.get(); }
    AutoMonitorProcessor& getAutoMonitor() { return mAutoMonitorProcessor; }
    // Whether the live input is monitored now (the auto-monitor processor's output).
    bool isMonitoring() const { return mAutoMonitorProcessor.isMonitoring(); }
    bool isInputSwitchRunning() const;
    engine::ChannelNoteModifierSettings* getNoteModifierSettings() { return &mNoteSettings; }
    engine::FixedDelayProcessor* getClipAudioDelay() const { return mClipAudioDelay.get(); }
    int getClipNoteDelay() const { return mClipNoteDelay; }
    int getClipPlayingFlagDelay() const { return mClipPlayingFlagDelay; }
    int getSequencerAudioDelay() const { return mSequencerAudioDelay; }
    int getMidiParameterDelay() const { return mMidiParameterDelay; }
    int getNoteOutputDelay() const { return mNoteOutputDelay; }
    int getInputLatencyCompensation() const { return mInputLatencyCompensation; }
    bool isArmed() const { return mAutoMonitorProcessor.isArmed(); }
    bool isAutoMonitoring() const { return mAutoMonitorProcessor.isAutoMonitoring(); }
    bool hasAudioInput() const { return mHasAudioInput; }
    bool hasNoteInput() const { return mHasNoteInput; }
    size_t getPrerequisiteCount() const { return mPrerequisites.size(); }
    // The recorder: null without the model's "track_recorder".
    TrackRecorderNode* getTrackRecorder() const { return mTrackRecorder; }

    // The clip launcher side. Audio thread.
    TrackSequencerProcessor* getTrackSequencer() const { return mTrackSequencer.get(); }
    TrackLaneSequencerProcessor* getTrackLaneSequencer() const { return mTrackLaneSequencer.get(); }
    TrackAutomationLanesProcessor* getAutomationLanesProcessor() const { return mAutomationLanesProcessor.get(); }
    MatrixTrackSlotsNode* getMatrixSlots() const { return mMatrixSlots; }
    // The transport's time-signature node on the master track, else null.
    TimeSignatureValueAtomNode* getTimeSignature() const { return mTimeSignature; }
    LauncherSlotQueries& getSlotQueries() { return mSlotQueries; }
    // The launcher forgets the clip, and pending launch reports about it are dropped: its model object is
    // about to go.
    void launcherClipRemovedFromTrack(NoteClipEventNode* clip);
    // Message 11 to the model: the new monitoring state.
    void sendMonitorStateToDocument(bool monitoring);

    void sendQueuedClip(NoteClipEventNode* clip) override;
    void sendQueuedStop(bool queued) override;
    void sendQueuedReturnToArrangement(bool queued) override;
    void sendQueuedActionLaunched() override;
    void matrixClipWasLaunchedOnEngine(NoteClipEventNode* clip) override;
    void matrixSlotRecordedWasStartedOnEngine() override;
    void goBackToArrangement() override;
    // On the master track a launched clip's time signature goes to the transport's time-signature node.
    void onLaunchClip(engine::Context const* context, engine::time_fx1616 position, engine::BeatTimeTick const* tick,
                      NoteClipEventNode* clip) override;
    void setLauncherClipPlayStarted(engine::BeatTime steadyBeatTime) override;
    void setLauncherClipStopped() override;
    void setLauncherClipRecordStarted(engine::BeatTime steadyBeatTime) override;
    void setLauncherClipTimeUntilFollowAction(engine::BeatTime time) override;
    void clearLauncherClipFollowAction() override;
    MatrixSlotNode* getNextFreeSlot(MatrixSlotNode* slot) override { return mSlotQueries.getNextFreeSlot(slot); }
    NoteClipEventNode* getClipFromSlot(MatrixSlotNode* slot) override { return mSlotQueries.getClipFromSlot(slot); }
    NoteClipEventNode* getNextClipInBlock(NoteClipEventNode* c) override { return mSlotQueries.getNextClipInBlock(c); }
    NoteClipEventNode* getPreviousClipInBlock(NoteClipEventNode* c) override {
        return mSlotQueries.getPreviousClipInBlock(c);
    }
    NoteClipEventNode* getFirstClip() override { return mSlotQueries.getFirstClip(); }
    NoteClipEventNode* getLastClip() override { return mSlotQueries.getLastClip(); }
    NoteClipEventNode* getRandomClip() override { return mSlotQueries.getRandomClip(); }
    NoteClipEventNode* getOtherClip(NoteClipEventNode* c) override { return mSlotQueries.getOtherClip(c); }
    NoteClipEventNode* getRoundRobinClip(NoteClipEventNode* c) override { return mSlotQueries.getRoundRobinClip(c); }
    NoteClipEventNode* getFirstClipInBlock(NoteClipEventNode* c) override {
        return mSlotQueries.getFirstClipInBlock(c);
    }
    NoteClipEventNode* getLastClipInBlock(NoteClipEventNode* c) override { return mSlotQueries.getLastClipInBlock(c); }
    NoteClipEventNode* getRandomClipInBlock(NoteClipEventNode* c) override {
        return mSlotQueries.getRandomClipInBlock(c);
    }
    NoteClipEventNode* getOtherClipInBlock(NoteClipEventNode* c) override {
        return mSlotQueries.getOtherClipInBlock(c);
    }
    NoteClipEventNode* getRoundRobinClipInBlock(NoteClipEventNode* c) override {
        return mSlotQueries.getRoundRobinClipInBlock(c);
    }
    NoteClipEventNode* getFirstClipInPreviousBlock(NoteClipEventNode* c) override {
        return mSlotQueries.getFirstClipInPreviousBlock(c);
    }
    NoteClipEventNode* getRandomClipInPreviousBlock(NoteClipEventNode* c) override {
        return mSlotQueries.getRandomClipInPreviousBlock(c);
    }
    NoteClipEventNode* getFirstClipInNextBlock(NoteClipEventNode* c) override {
        return mSlotQueries.getFirstClipInNextBlock(c);
    }
    NoteClipEventNode* getFirstClipInOtherBlock(NoteClipEventNode* c) override {
        return mSlotQueries.getFirstClipInOtherBlock(c);
    }

    // The device chain and the note path around it.
    DeviceChainNode* getDeviceChain() const { return mDeviceChain; }
    engine::NotePdcDelayProcessor* getClipNoteDelayProcessor() const { return mClipNoteDelayLine.get(); }
    engine::BoolParameterPdcDelayProcessor* getClipPlayingFlagDelayProcessor() const { return mClipPlayingFlagDelayLine.get(); }
    engine::NotePdcDelayProcessor* getNoteOutputDelayProcessor() const { return mNoteOutputDelayLine.get(); }
    engine::NoteMuteProcessor* getLiveNoteMute() const { return mLiveNoteMute.get(); }
    engine::NoteMuteProcessor* getClipNoteMute() const { return mClipNoteMute.get(); }
    engine::NoteMuteProcessor* getPostFxNoteMute() const { return mPostFxNoteMute.get(); }
    engine::Processor* getFinalNoteMerge() const;
    NoteDestinationNode* getControllerNoteDestination() const { return mControllerNoteDestination; }
    NoteDestinationNode* getNoteDestination() const { return mNoteDestination; }
    // Measures the live audio input while the track is armed.
    VuMeterNode* getSourceMeter() const { return mSourceMeter; }
    // Lit while the chain's note output holds a key; the notes the chain hears, for the application.
    NoteLedAtomNode* getNoteOutputLed() const { return mNoteOutputLed.get(); }
    NoteObserverAtomNode* getNoteObserver() const { return mNoteObserver.get(); }
    // What the recorder takes as the track's note input: the input note merge with a live note input, else
    // the selected note source's notes; null without either.
    engine::EventOutport* getNoteInputPortToRecord() const;
    // The source the track's source selector has chosen; null without one.
    EngineObjectNode* getTrackSource() const;

private:
    struct Feedback {
        int32_t time = 0; // 1/256 sample, relative to the current chunk's start
        int32_t kind = 0;
        EngineObject const* object = nullptr;
    };

    // Wires the live input and the clip audio into the input sum.
    void connectInputBus();
    // The device chain's inports 0 (summed audio) and 3 (clip audio), its outport 0 into the mixer.
    // Without a chain the input sum feeds the mixer.
    void connectDeviceChain();
    // The live, clip, parameter, preview and routed notes into the chain's note input.
    void connectNoteInputs();
    // The sequencers' steps: the track sequencer, track lane sequencer, clip sequencer and automation
    // lanes processor join here with the clip launcher and the automation lanes.
    void processSequencers(engine::Context const* context);
    // With lines (carried in message 20) nothing is allocated or freed here; the block is retired.
    void applySequencerDelays(int inputDelay, int sequencerDelay, TrackDelayLines& lines);
    // After the own or the groups' state changed: rewire, re-choose, and clear once processing stops.
    void activityChanged(bool couldProcess);
    // The launcher messages of the model (0-3, 6, 7, 17) and the launcher's part of "arm"; false for a
    // message that is not the launcher's alone.
    bool onLauncherMessage(unsigned int message, engine::Arguments const* arguments);

    Track* const mTrack = nullptr;
    TrackMixerModuleNode* mMixer = nullptr;
    SourceSelectorNode* mSourceSelector = nullptr;
    AudioDestinationNode* mInputSummationPoint = nullptr;
    PreviewNotePlayerNode* mPreviewNotePlayer = nullptr;
    MidiParameterContainerNode* mMidiParameters = nullptr;
    TrackFeedbackNode* mFeedbackNode = nullptr;
    AutoMonitorProcessor mAutoMonitorProcessor;
    std::unique_ptr<engine::Processor> mInputSwitch;
    TrackTimelineNode* mTimeline = nullptr;
    std::unique_ptr<ClipSequencerProcessor> mClipSequencer;
    std::unique_ptr<NoteLaneSequencerChain> mNoteLanes;
    std::vector<EngineObjectNode*> mSourceNodes;
    std::unique_ptr<engine::FixedDelayProcessor> mClipAudioDelay;
    std::unique_ptr<engine::Processor> mInputSum;
    engine::ChannelNoteModifierSettings mNoteSettings;
    std::vector<ComponentNode*> mPrerequisites;
    Feedback mFeedback[FEEDBACK_QUEUE_SIZE];
    size_t mFeedbackRead = 0;
    size_t mFeedbackWrite = 0;
    uint32_t mDroppedFeedback = 0;
    int mClipNoteDelay = 0;
    int mClipPlayingFlagDelay = 0;
    int mSequencerAudioDelay = 0;
    int mMidiParameterDelay = 0;
    int mNoteOutputDelay = 0;
    int mInputLatencyCompensation = 0;
    bool mHasAudioInput = false;
    bool mHasNoteInput = false;
    MavroDocumentNode* mDocumentNode = nullptr;
    bool mDocumentNodeSet = false;
    int mBufferClears = 0;
    // The clip launcher side: the track sequencer feeds the track lane sequencer, which feeds the clip
    // sequencer and, with it, the automation lanes processor (which holds the lanes, child type 0); the
    // launcher column answers the launcher's slot and clip questions.
    std::unique_ptr<TrackSequencerProcessor> mTrackSequencer;
    std::unique_ptr<TrackLaneSequencerProcessor> mTrackLaneSequencer;
    std::unique_ptr<TrackAutomationLanesProcessor> mAutomationLanesProcessor;
    MatrixTrackSlotsNode* mMatrixSlots = nullptr;
    LauncherSlotQueries mSlotQueries;
    TimeSignatureValueAtomNode* mTimeSignature = nullptr;
    // The recorder's step: its node (owned), and where the value-atom nodes of the automation lanes
    // report their changes to it.
    TrackRecorderNode* mTrackRecorder = nullptr;
    void connectLaneToRecorder(EngineObjectNode* lane) const;

    // The device chain and the note path: clip notes and monitored live notes, the MIDI parameters, the
    // preview and the routed notes merge into the chain's note input; its note output goes out muted
    // with the strip and delayed for the post-FX note sources.
    DeviceChainNode* mDeviceChain = nullptr;
    std::unique_ptr<engine::NotePdcDelayProcessor> mClipNoteDelayLine;
    std::unique_ptr<engine::BoolParameterPdcDelayProcessor> mClipPlayingFlagDelayLine;
    std::unique_ptr<engine::NotePdcDelayProcessor> mNoteOutputDelayLine;
    std::unique_ptr<engine::NoteMergeProcessor<engine::NoteEvent>> mInputNoteMerge;
    std::unique_ptr<engine::NoteMergeProcessor<engine::NoteEvent>> mMainNoteMerge;
    std::unique_ptr<engine::NoteMergeProcessor<engine::NoteEvent>> mFinalNoteMerge;
    std::unique_ptr<engine::NoteMuteProcessor> mLiveNoteMute;
    std::unique_ptr<engine::NoteMuteProcessor> mClipNoteMute;
    std::unique_ptr<engine::NoteMuteProcessor> mPostFxNoteMute;
    NoteDestinationNode* mControllerNoteDestination = nullptr;
    NoteDestinationNode* mNoteDestination = nullptr;
    VuMeterNode* mSourceMeter = nullptr;
    std::unique_ptr<NoteLedAtomNode> mNoteOutputLed;
    std::unique_ptr<NoteObserverAtomNode> mNoteObserver;
};

class alignas(64) TrackGroupNode : public TrackOrTrackGroupNode {
public:
    // Model to node: the group's "active" (bool).
    static constexpr unsigned int SET_ACTIVE = 0;
    enum ChildType : unsigned int { MAIN_TRACKS = 0, EFFECT_TRACKS = 1, MASTER_TRACK = 2 };

    TrackGroupNode(EngineObject const* object, bool active, bool parentActive)
        : TrackOrTrackGroupNode(object, active, parentActive) {}
    explicit TrackGroupNode(TrackGroup const* group);
    ~TrackGroupNode() override;

    // Outport 0 of the master track whatever the index; null without a master track.
    engine::Outport* getOutport(unsigned int index) override;
    void init() override;
    void onMessage(unsigned int message, engine::Arguments const* arguments) override;
    void afterInit() override;
    void clearBuffers() override;
    bool shouldProcessChildren() override { return canProcess(); }
    bool shouldProcessChildrenInParallel() override { return true; }
    NodeChildContainerBase* getChildContainer(unsigned int childType) const override;
    void doAddChildNode(unsigned int childType, EngineObjectNode* child, size_t index) override;
    void doRemoveChildNode(unsigned int childType, EngineObjectNode* child, size_t index) override;
    void doClearChildNodes(unsigned int childType) override;
    void setDocumentNode(MavroDocumentNode* root) override;
    // The master track's node comes with the model's master track, the lists' nodes with the group's
    // owned lists; until the model has them the group starts empty.
    void initializeChildTracks(bool runAfterInit) override;
    void processRecorders(engine::Context const* context) override;
    void onActiveChanged(bool parentActive) override;

    // The master track; a failed check when there is none.
    TrackNode* getMasterTrack() const;
    bool hasMainTracks() const { return mMainTracks.getChildCount() != 0; }
    bool hasMasterTrack() const { return mMasterTrack.getChildCount() != 0; }
    // Any track at all: master, main or effect.
    bool hasTracks() const { return hasMasterTrack() || hasMainTracks() || mEffectTracks.getChildCount() != 0; }
    MavroDocumentNode* getDocumentNode() const { return mDocumentNode; }

private:
    MavroDocumentNode* mDocumentNode = nullptr;
    NodeChildContainer<TrackOrTrackGroupNode> mMainTracks;
    NodeChildContainer<TrackNode> mEffectTracks;
    NodeChildContainer<TrackNode> mMasterTrack;
    bool mInitialised = false;
};

} // namespace mvr::core
