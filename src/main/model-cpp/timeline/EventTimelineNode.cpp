/*
 * Connects a timeline's event nodes with the sequencers that play them. A sequencer takes a slot
 * through startPlayingInSequencer, and from then on event and loop changes are passed to it until
 * it stops or the timeline goes away. Slots are not packed: a gap left by a stopped sequencer is
 * skipped when notifying and reused by the next one that starts. The playback position travels the
 * other way, into shared memory through the helper node.
 */
#include "src/main/model-cpp/timeline/EventTimelineNode.h"

#include "src/main/cpp/core/Arguments.h"
#include "src/main/model-cpp/analysis/EngineSharedMemoryHelper.h"
#include "src/main/model-cpp/analysis/EngineSharedMemoryHelperNode.h"
#include "src/main/model-cpp/sequencer/EventSequencerProcessor.h"
#include "src/main/model-cpp/timeline/EventNode.h"
#include "src/main/model-cpp/timeline/EventTimeline.h"

namespace mvr::core {

EventTimelineNode::EventTimelineNode(EventTimeline const* timeline) : TimelineNode(timeline), mTimeline(timeline) {
    if (timeline != nullptr && timeline->getEngineSharedMemoryHelper() != nullptr)
        mSharedMemoryHelperNode = dynamic_cast<EngineSharedMemoryHelperNode*>(
            timeline->getEngineSharedMemoryHelper()->createEngineObjectNode());
}

EventTimelineNode::~EventTimelineNode() {
    // After beforeDeletion the slots are already null, so this call matters for a node destroyed
    // without that step.
    releaseSequencers();
    delete mSharedMemoryHelperNode;
}

void EventTimelineNode::init() {
    TimelineNode::init();
    if (mTimeline != nullptr)
        initChildType(0, mTimeline->getEventsRelationship());
}

// Audio thread.
void EventTimelineNode::onMessage(unsigned int message, engine::Arguments const* arguments) {
    // A null pointer, or a node of another kind, casts to null and switches the position readout
    // off.
    if (message == SET_SHARED_MEMORY_HELPER && arguments != nullptr && arguments->getCount() >= 1)
        mSharedMemoryHelperNode = dynamic_cast<EngineSharedMemoryHelperNode*>(
            arguments->doGetNodePointer(0));
}

void EventTimelineNode::beforeDeletion() {
    // Sequencers must let go while this node still exists, or they would go on using a freed
    // timeline.
    releaseSequencers();
}

void EventTimelineNode::releaseSequencers() {
    // Taken by reference so that the slot itself is cleared, which keeps a second call from
    // sending timelineDeleted again.
    for (EventSequencerProcessor*& sequencer : mSequencers) {
        if (sequencer != nullptr) {
            sequencer->timelineDeleted();
            sequencer = nullptr;
        }
    }
}

void EventTimelineNode::onAddChildNode(unsigned int childType, EngineObjectNode* child, size_t index) {
    // The events are child type 0. The static_cast below has no run-time check and relies on this
    // test.
    if (childType != 0)
        return;
    for (EventSequencerProcessor* sequencer : mSequencers)
        if (sequencer != nullptr)
            sequencer->eventAdded(index, static_cast<EventNode*>(child));
}

void EventTimelineNode::onRemoveChildNode(unsigned int childType, EngineObjectNode* child, size_t index) {
    if (childType != 0)
        return;
    for (EventSequencerProcessor* sequencer : mSequencers)
        if (sequencer != nullptr)
            sequencer->eventRemoved(index, static_cast<EventNode*>(child));
}

void EventTimelineNode::onClearChildNodes(unsigned int childType) {
    if (childType != 0)
        return;
    for (EventSequencerProcessor* sequencer : mSequencers)
        if (sequencer != nullptr)
            sequencer->eventsCleared();
}

// Takes the first free slot without looking for duplicates. Callers should pair each start with
// one stop: a sequencer started twice holds two slots, hears each change twice, and one stop frees
// just one of them.
bool EventTimelineNode::startPlayingInSequencer(EventSequencerProcessor* sequencer) {
    for (EventSequencerProcessor*& slot : mSequencers) {
        if (slot == nullptr) {
            slot = sequencer;
            return true;
        }
    }
    return false;
}

void EventTimelineNode::stopPlayingInSequencer(EventSequencerProcessor* sequencer) {
    for (EventSequencerProcessor*& slot : mSequencers) {
        // The null test keeps a null argument from matching an empty slot.
        if (slot == sequencer && slot != nullptr) {
            slot = nullptr;
            return;
        }
    }
}

bool EventTimelineNode::hasActiveSequencer() const {
    for (EventSequencerProcessor* slot : mSequencers)
        if (slot != nullptr)
            return true;
    return false;
}

EventNode* EventTimelineNode::getEvent(size_t index) const {
    // init sets up no event list for a node without a model timeline, so this test comes before
    // the list is asked for.
    if (getChildContainerCount() == 0)
        return nullptr;
    return static_cast<EventNode*>(getChildNode(0, index));
}

// An event exactly at the time counts as found, so an insertion there goes in front of its equals.
// With events at 0, 4, 4 and 8 beats, time 4 gives index 1, time 5 gives 3 and time 9 gives 4.
int32_t EventTimelineNode::getInsertionIndexForTime(engine::BeatTime time) const {
    size_t const count = getEventCount();
    for (size_t index = 0; index < count; ++index)
        if (getEvent(index)->getTime() >= time)
            return int32_t(index);
    return int32_t(count);
}

void EventTimelineNode::setSequencerPlaybackPosition(engine::BeatTime position) {
    writePlaybackPosition(mSharedMemoryHelperNode, position);
}

void EventTimelineNode::writePlaybackPosition(EngineSharedMemoryHelperNode* helper, engine::BeatTime position) {
    if (helper == nullptr)
        return;
    // Nothing is written when the helper has no address to give. The division is done in double
    // and narrowed to float last: a position of 1.5 × 2^32 is written as 1.5.
    if (void* slot = helper->getAddress(sizeof(float)))
        *static_cast<float*>(slot) = float(double(position) / double(engine::BEAT_TIME_ONE_QUARTER));
}

// Event nodes call this through notifyParentTimeline once their own fields are up to date, so a
// sequencer may read the event directly during the call.
void EventTimelineNode::eventChanged(EventNode* event, bool valueChanged) {
    for (EventSequencerProcessor* sequencer : mSequencers)
        if (sequencer != nullptr)
            sequencer->eventChanged(event, valueChanged);
}

// Kept apart from eventChanged because no event of this timeline has changed; the cue marker node
// concerned is passed along instead.
void EventTimelineNode::notifyTimelineLoopRegionChanged(CueMarkerTimelineNode* cueMarkers) {
    for (EventSequencerProcessor* sequencer : mSequencers)
        if (sequencer != nullptr)
            sequencer->loopRegionChanged(cueMarkers);
}

} // namespace mvr::core
