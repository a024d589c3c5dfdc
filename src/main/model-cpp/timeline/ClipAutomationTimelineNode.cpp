/*
 * Builds the audio-side view of one clip automation from the model, then follows changes of free
 * run and value atom by message. Its events and its own cue markers are created and deleted here,
 * while the clip's cue markers and the atom's node are borrowed and must not be deleted.
 */
#include "src/main/model-cpp/timeline/ClipAutomationTimelineNode.h"

#include "model-gen/mavro_core/AutomationEventTimelineBase.h"
#include "src/main/cpp/core/Arguments.h"
#include "src/main/model-cpp/atoms/values/ValueAtom.h"
#include "src/main/model-cpp/timeline/AutomationEventTimelineNode.h"
#include "src/main/model-cpp/timeline/ClipAutomationTimeline.h"
#include "src/main/model-cpp/timeline/ClipContentTimeline.h"
#include "src/main/model-cpp/timeline/ClipCueMarkerTimeline.h"
#include "src/main/model-cpp/timeline/CueMarkerTimelineNode.h"

namespace mvr::core {

ClipAutomationTimelineNode::ClipAutomationTimelineNode(ClipAutomationTimeline const* timeline)
    : AutomationTimelineNode(timeline) {
    if (timeline == nullptr)
        return;
    // A timeline without events, or a node of another type, leaves the member null, so users of it
    // check first.
    if (timeline->getAutomationEventTimeline() != nullptr)
        mEvents = dynamic_cast<AutomationEventTimelineNode*>(
            timeline->getAutomationEventTimeline()->createEngineObjectNodeHierarchy());
    if (timeline->getCueMarkerTimeline() != nullptr)
        mOwnCueMarkers =
            dynamic_cast<CueMarkerTimelineNode*>(timeline->getCueMarkerTimeline()->createEngineObjectNodeHierarchy());
    // Walks up the parents to the nearest clip content and stops there. It takes the node that the
    // clip's cue markers already have, rather than creating one, so that node must exist before
    // this constructor runs.
    for (pindra::core::ModelObject const* above = timeline->getParent(); above != nullptr; above = above->getParent()) {
        if (auto const* clip = dynamic_cast<ClipContentTimeline const*>(above)) {
            if (clip->getCueMarkerTimeline() != nullptr)
                mClipCueMarkers = dynamic_cast<CueMarkerTimelineNode*>(clip->getCueMarkerTimeline()->getNode());
            break;
        }
    }
    if (timeline->getValueAtom() != nullptr)
        mValueAtomNode = timeline->getValueAtom()->getNode();
    mFreeRun = timeline->getFreeRun();
}

ClipAutomationTimelineNode::~ClipAutomationTimelineNode() {
    delete mEvents;
    delete mOwnCueMarkers;
}

// Audio thread.
void ClipAutomationTimelineNode::onMessage(unsigned int message, engine::Arguments const* arguments) {
    // Both messages carry one argument, so anything shorter is ignored before the message number
    // is looked at.
    if (arguments == nullptr || arguments->getCount() < 1)
        return;
    if (message == SET_FREE_RUN) {
        mFreeRun = arguments->getBool(0);
        // The switch is set first because getEffectiveCueMarkerTimeline() depends on it: after
        // true the events are told of this automation's own markers, after false of the clip's.
        if (mEvents != nullptr)
            mEvents->notifyTimelineLoopRegionChanged(getEffectiveCueMarkerTimeline());
    } else if (message == SET_VALUE_ATOM) {
        // A null pointer is accepted and means that no value atom is automated.
        mValueAtomNode = static_cast<EngineObjectNode*>(arguments->doGetNodePointer(0));
    }
}

} // namespace mvr::core
