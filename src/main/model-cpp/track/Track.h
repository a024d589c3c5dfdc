// A track of the document: its engine node (TrackNode) and the messages that keep it in step. Attribute
// changes from the application become numbered messages to the node, the node's child lists (automation
// lanes, prerequisite tracks) follow the model's lists, and the node's launcher reports go back to the
// application as operations. Object-manager thread only.
#pragma once

#include "model-gen/mavro_core/TrackBase.h"
#include "src/main/model-cpp/track/TrackDelayLines.h"

#include <memory>
#include <vector>

namespace mvr::core {

class ValueAtom;

class Track : public TrackBase {
public:
    // Model to node, and node to model (the reports), as TrackNode numbers them.
    enum Message : unsigned int {
        QUEUE_CLIP = 0,
        QUEUE_CLIP_FROM_BEAT_TIME = 1,
        QUEUE_SLOT_RECORD = 2,
        QUEUE_STOP = 3,
        CLIP_LAUNCHED = 4,
        SLOT_RECORD_STARTED = 5,
        RETURN_TO_ARRANGEMENT = 6,
        ABORT_QUEUE = 7,
        RETURNED_TO_ARRANGEMENT = 8,
        MONITOR_STATE = 11,
        SET_CONVERT_PITCH_BEND = 12,
        SET_PITCH_BEND_RANGE_UP = 13,
        SET_PITCH_BEND_RANGE_DOWN = 14,
        SET_FILTER_NOTE_CHANNEL = 15,
        SET_OVERRIDE_NOTE_CHANNEL = 16,
        PURGE_LAUNCHER_CLIP = 17,
        SET_ACTIVE = 18,
        SET_INPUT_LATENCY = 19,
        SET_SEQUENCER_DELAYS = 20,
        SET_NOTE_OUTPUT_DELAY = 21,
        CLIP_QUEUED = 22,
        STOP_QUEUED = 23,
        RETURN_TO_ARRANGEMENT_QUEUED = 24,
        QUEUED_ACTION_LAUNCHED = 25,
    };
    // The attribute messages carry the member id plus this bit; the generated hooks send these three.
    static constexpr unsigned int ATTRIBUTE_MESSAGE = 0x40000000;
    static constexpr unsigned int SET_ARM = ARM_MESSAGE;
    static constexpr unsigned int SET_MONITOR = MONITOR_MESSAGE;
    static constexpr unsigned int SET_AUTO_MONITOR = AUTO_MONITOR_MESSAGE;

    // Child types of the track's node.
    enum ChildType : unsigned int { AUTOMATION_LANES = 0, PREREQUISITE_TRACKS = 1 };

    Track() = default;
    ~Track() override;

    EngineObjectNode* doCreateNode() override;
    void onMessage(unsigned int message, engine::Arguments const* arguments) override;

    void doSetConvertPitchBendToPitchExpressions(bool convert) override;
    void doSetPitchBendRangeUp(int32_t range) override;
    void doSetPitchBendRangeDown(int32_t range) override;
    void doSetFilterNoteChannel(int32_t channel) override;
    void doSetOverrideNoteChannel(int32_t channel) override;
    void doSetActive(bool active) override;
    void doSetCompensationLatencyInSamples(int32_t delay) override;
    void doSetNoteOutputCompensationDelay(int32_t delay) override;
    void doSetTrackSequencerDelay(int32_t delay) override;
    void doSetDelayAtInputRelativeToSequencer(int32_t delay) override;
    // True always asks the node to return to the arrangement; false sends nothing.
    void doSetIsArrangementActive(bool active) override;
    // Each action class sends its node message (launch, launch from a beat time, record into a slot,
    // stop); no action aborts the queue; a launch or recording without a target sends nothing.
    void doSetQueuedMatrixAction(QueuedMatrixAction* action) override;
    void aboutToRemoveLauncherClip(NoteClipEvent* clip) override;

    void doAddAutomationLane(PermanentAutomationLane* lane, uint64_t index) override;
    void doRemoveAutomationLane(PermanentAutomationLane* lane, uint64_t index, bool deleted) override;
    void doClearAutomationLanes() override;
    void doAddPrerequisiteTrack(Track* track, uint64_t index) override;
    void doRemovePrerequisiteTrack(Track* track, uint64_t index, bool deleted) override;
    void doClearPrerequisiteTracks() override;

    // A value atom whose node was built before this track's node: once the track node has its recorder, the
    // atom's node is told of it (message 19, as when the atom is added to the track). Object-manager
    // thread; the atom is held until then.
    void addTrackRecorderCreationListener(ValueAtom* atom);
    // Called by the track node once it has taken its recorder node.
    void notifyTrackRecorderCreated(EngineObjectNode* trackNode);
    size_t getTrackRecorderCreationListenerCount() const { return mRecorderListeners.size(); }

private:
    void sendBool(unsigned int message, bool value) const;
    void sendInt(unsigned int message, int32_t value) const;
    void sendSequencerDelays() const;
    // A track node takes the delay lines for a new delay with its delay messages (19 to 21), made here so
    // that the audio thread allocates nothing; other nodes get the bare values.
    bool nodeTakesDelayLines() const;
    template <typename Lines>
    void sendDelayMessage(unsigned int message, engine::Arguments* arguments, std::unique_ptr<Lines> lines) const;
    void queueChild(unsigned int childType, EngineObjectNode* node, uint64_t index) const;

    std::vector<base::core::SmartPtr<EngineObject>> mRecorderListeners;
};

} // namespace mvr::core
