// The automation lanes of a track, in the track's order: each lane with a chain gets the commands of
// the track's arrangement and clips and is run once per chunk. The list owns its lanes: those still
// listed when the processor goes are deleted with it; removing or clearing only takes them out. Built on
// the object-manager thread; lanes are added and removed between chunks on the audio thread.
#pragma once

#include "src/main/model-cpp/component/NodeChildContainer.h"
#include "src/main/model-cpp/sequencer/AutomationLanesProcessor.h"
#include "src/main/model-cpp/track/AutomationLaneNode.h"

namespace mvr::core {

class TrackAutomationLanesProcessor final : public AutomationLanesProcessor {
public:
    using AutomationLanesProcessor::AutomationLanesProcessor;

    void addAutomationLane(AutomationLaneNode* lane, unsigned long index);
    // The lane's value atom node lets go of its chain, then the lane leaves the list; an index outside
    // it throws std::out_of_range (object-manager thread only: the audio thread checks first).
    void removeAutomationLane(unsigned long index);
    // Whether index names a listed lane.
    bool hasAutomationLane(unsigned long index) const { return index < mLanes.getChildCount(); }
    void clearAutomationLanes();
    size_t getAutomationLaneCount() const { return mLanes.getChildCount(); }
    AutomationLaneNode* getAutomationLane(size_t index) const { return mLanes.getTypedChildAt(index); }
    // The lane list, for the node that holds the lanes as its children (the node manager plans its room).
    NodeChildContainerBase* getLaneContainer() { return &mLanes; }

    void beforeProcessEvents(engine::Context const* ctx) override;
    void processClipInputEvent(engine::time_fx1616 time, engine::BeatTime beatTime, ClipContentTimelineNode* content,
                               engine::BeatTime position, int type, bool isArrangement) override;
    void processLaneInputEvent(engine::time_fx1616 time, engine::BeatTime beatTime, engine::BeatTime position,
                               int type) override;
    void processTimelines(engine::Context const* ctx) override;

private:
    NodeChildContainer<AutomationLaneNode> mLanes;
};

// The transport's one automation lane (its time signature), run the same way.
class TransportAutomationLanesProcessor final : public AutomationLanesProcessor {
public:
    using AutomationLanesProcessor::AutomationLanesProcessor;

    void setAutomationLane(AutomationLaneNode* lane) { mLane = lane; }
    AutomationLaneNode* getAutomationLane() const { return mLane; }

    void beforeProcessEvents(engine::Context const* ctx) override;
    void processClipInputEvent(engine::time_fx1616 time, engine::BeatTime beatTime, ClipContentTimelineNode* content,
                               engine::BeatTime position, int type, bool isArrangement) override;
    void processLaneInputEvent(engine::time_fx1616 time, engine::BeatTime beatTime, engine::BeatTime position,
                               int type) override;
    void processTimelines(engine::Context const* ctx) override;

private:
    // Borrowed: the transport node owns its lane.
    AutomationLaneNode* mLane = nullptr;
};

} // namespace mvr::core
