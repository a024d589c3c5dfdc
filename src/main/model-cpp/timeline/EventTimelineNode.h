// The node of an event timeline: its event nodes in the order of the timeline's "events" (child type 0)
// and up to four sequencers that play it and are told of every change. Built on the object-manager
// thread; audio thread afterwards, so the sequencer slots need no lock.
#pragma once

#include "src/main/cpp/core/TimeTypes.h"
#include "src/main/model-cpp/timeline/TimelineNode.h"

#include <array>
#include <cstdint>

namespace mvr::core {

class CueMarkerTimelineNode;
class EngineSharedMemoryHelperNode;
class EventNode;
class EventSequencerProcessor;
class EventTimeline;

class EventTimelineNode : public TimelineNode {
public:
    static constexpr unsigned int SET_SHARED_MEMORY_HELPER = 0;
    static constexpr size_t SEQUENCER_SLOTS = 4;

    explicit EventTimelineNode(EventTimeline const* timeline);
    ~EventTimelineNode() override;

    void init() override;
    void onMessage(unsigned int message, engine::Arguments const* arguments) override;
    void beforeDeletion() override;
    void onAddChildNode(unsigned int childType, EngineObjectNode* child, size_t index) override;
    void onRemoveChildNode(unsigned int childType, EngineObjectNode* child, size_t index) override;
    void onClearChildNodes(unsigned int childType) override;
    unsigned int getNumChildTypes() const override { return 1; }

    // Audio thread, for the sequencers. A fifth sequencer is not registered and is told nothing (false).
    bool startPlayingInSequencer(EventSequencerProcessor* sequencer);
    void stopPlayingInSequencer(EventSequencerProcessor* sequencer);
    bool hasActiveSequencer() const;
    size_t getEventCount() const { return getChildNodeCount(0); }
    // Null without child lists; past the end std::out_of_range.
    EventNode* getEvent(size_t index) const;
    // The first event, in list order, at or after time; the event count when there is none.
    int32_t getInsertionIndexForTime(engine::BeatTime time) const;
    // Into the shared-memory readout, as a float number of beats, when there is one.
    void setSequencerPlaybackPosition(engine::BeatTime position);
    // The position as a float number of beats into the helper's readout, when it has one.
    static void writePlaybackPosition(EngineSharedMemoryHelperNode* helper, engine::BeatTime position);
    void eventChanged(EventNode* event, bool valueChanged);
    void notifyTimelineLoopRegionChanged(CueMarkerTimelineNode* cueMarkers);

    EngineSharedMemoryHelperNode* getSharedMemoryHelperNode() const { return mSharedMemoryHelperNode; }

private:
    void releaseSequencers();

    EventTimeline const* mTimeline;
    std::array<EventSequencerProcessor*, SEQUENCER_SLOTS> mSequencers{};
    // The helper node in use, destroyed with this node. One that message 0 replaces is retired by its
    // own object (the model replaced it), never by this node.
    EngineSharedMemoryHelperNode* mSharedMemoryHelperNode = nullptr;
};

} // namespace mvr::core
