/*
 * Fans sequencer work out to automation lanes, leaving the per-lane work to functions of
 * AutomationLanesProcessor. The track variant walks an editable list of lanes in index order,
 * while the transport variant holds a single lane that may be null. Both hand each lane the same
 * times, positions and content, so lanes differ only in what their own chain makes of them.
 */
#include "src/main/model-cpp/sequencer/TrackAutomationLanesProcessor.h"

#include "src/main/model-cpp/atoms/values/ValueAtomNode.h"
#include "src/main/model-cpp/sequencer/AutomationLaneSequencerChainBase.h"

#include <cstdio>
#include <stdexcept>

namespace mvr::core {

// Accepts a null lane, and a lane that has no chain yet; configureProcessFunc is then left out.
void TrackAutomationLanesProcessor::addAutomationLane(AutomationLaneNode* lane, unsigned long index) {
    mLanes.addChild(lane, index);
    if (lane != nullptr && lane->getSequencerChain() != nullptr)
        lane->getSequencerChain()->configureProcessFunc();
}

void TrackAutomationLanesProcessor::removeAutomationLane(unsigned long index) {
    // Rejects the index before anything changes: with three lanes, 2 is the last valid index and 3
    // throws.
    if (index >= mLanes.getChildCount()) {
        char text[128];
        // Two 20-digit numbers make a text of 107 characters, which fits the buffer with its
        // terminator.
        std::snprintf(text, sizeof text, "vector::_M_range_check: __n (which is %zu) >= this->size() (which is %zu)",
                      size_t(index), mLanes.getChildCount());
        // The exception keeps its own copy of the text, so the local buffer may go out of scope.
        throw std::out_of_range(text);
    }
    // Must come before removeChild, after which the index would name the following lane or lie
    // past the end.
    mLanes.getTypedChildAt(index)->disconnectFromAtom();
    mLanes.removeChild(index);
}

void TrackAutomationLanesProcessor::clearAutomationLanes() {
    // Disconnects each lane while the list is still whole, then empties it in one go, so no index
    // shifts during the loop.
    for (size_t i = 0; i < mLanes.getChildCount(); ++i)
        mLanes.getTypedChildAt(i)->disconnectFromAtom();
    mLanes.clearChildren();
}

// Audio thread from here on: lanes without a chain are skipped.

void TrackAutomationLanesProcessor::beforeProcessEvents(engine::Context const* ctx) {
    // The qualified call selects the overload that takes a lane and its chain, instead of looking
    // the name up in this class first.
    for (size_t i = 0; i < mLanes.getChildCount(); ++i)
        if (AutomationLaneNode* lane = mLanes.getTypedChildAt(i); lane != nullptr && lane->getSequencerChain())
            AutomationLanesProcessor::beforeProcessEvents(ctx, lane, lane->getSequencerChain());
}

void TrackAutomationLanesProcessor::processClipInputEvent(engine::time_fx1616 time, engine::BeatTime beatTime,
                                                          ClipContentTimelineNode* content, engine::BeatTime position,
                                                          int type, bool isArrangement) {
    for (size_t i = 0; i < mLanes.getChildCount(); ++i)
        if (AutomationLaneNode* lane = mLanes.getTypedChildAt(i); lane != nullptr && lane->getSequencerChain())
            AutomationLanesProcessor::processClipInputEvent(lane, lane->getSequencerChain(), time, beatTime, content,
                                                            position, type, isArrangement);
}

void TrackAutomationLanesProcessor::processLaneInputEvent(engine::time_fx1616 time, engine::BeatTime beatTime,
                                                          engine::BeatTime position, int type) {
    for (size_t i = 0; i < mLanes.getChildCount(); ++i)
        if (AutomationLaneNode* lane = mLanes.getTypedChildAt(i); lane != nullptr && lane->getSequencerChain())
            AutomationLanesProcessor::processLaneInputEvent(lane, lane->getSequencerChain(), time, beatTime, position,
                                                            type);
}

// Tests only the lane and not its chain, unlike the methods above, so a lane without a chain
// reaches processTimeline too.
void TrackAutomationLanesProcessor::processTimelines(engine::Context const* ctx) {
    for (size_t i = 0; i < mLanes.getChildCount(); ++i)
        if (AutomationLaneNode* lane = mLanes.getTypedChildAt(i); lane != nullptr)
            processTimeline(ctx, lane);
}

// Without a lane or its chain the call does nothing.
void TransportAutomationLanesProcessor::beforeProcessEvents(engine::Context const* ctx) {
    if (mLane != nullptr && mLane->getSequencerChain() != nullptr)
        AutomationLanesProcessor::beforeProcessEvents(ctx, mLane, mLane->getSequencerChain());
}

void TransportAutomationLanesProcessor::processClipInputEvent(engine::time_fx1616 time, engine::BeatTime beatTime,
                                                              ClipContentTimelineNode* content,
                                                              engine::BeatTime position, int type, bool isArrangement) {
    if (mLane != nullptr && mLane->getSequencerChain() != nullptr)
        AutomationLanesProcessor::processClipInputEvent(mLane, mLane->getSequencerChain(), time, beatTime, content,
                                                        position, type, isArrangement);
}

void TransportAutomationLanesProcessor::processLaneInputEvent(engine::time_fx1616 time, engine::BeatTime beatTime,
                                                              engine::BeatTime position, int type) {
    if (mLane != nullptr && mLane->getSequencerChain() != nullptr)
        AutomationLanesProcessor::processLaneInputEvent(mLane, mLane->getSequencerChain(), time, beatTime, position,
                                                        type);
}

// As in the track variant, a missing chain does not hold back processTimeline; only a null lane
// does.
void TransportAutomationLanesProcessor::processTimelines(engine::Context const* ctx) {
    if (mLane != nullptr)
        processTimeline(ctx, mLane);
}

} // namespace mvr::core
