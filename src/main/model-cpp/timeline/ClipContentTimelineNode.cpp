/*
 * Holds the audio-side state of a clip's content and finds its automations. The constructor copies
 * the settings and builds the cue marker node; init() then fills the child lists from the model,
 * one list for each kind of automation. Later setting changes arrive as messages, and lookups
 * translate a selector into a child type before reading the lists.
 */
#include "src/main/model-cpp/timeline/ClipContentTimelineNode.h"

#include "src/main/cpp/core/Arguments.h"
#include "src/main/model-cpp/timeline/ClipAutomationTimelineNode.h"
#include "src/main/model-cpp/timeline/ClipContentTimeline.h"
#include "src/main/model-cpp/timeline/ClipCueMarkerTimelineNode.h"
#include "src/main/model-cpp/timeline/CueMarkerTimeline.h"

namespace mvr::core {

namespace {

// Both the initial signature and later changes pass through here, so the remaining fields are the
// same in each case.
engine::TimeSignature clipSignature(int32_t packed) {
    return engine::TimeSignature(packed, 0, 0, 0, false);
}

// Anything that is not additive or multiplicative maps to 1, the absolute list. Callers that must
// tell an unknown selector apart have to test it first.
unsigned int childTypeOf(ClipAutomationSelectorEnum selector) {
    switch (selector) {
    case ClipAutomationSelectorEnum::ADDITIVE:
        return 2;
    case ClipAutomationSelectorEnum::MULTIPLICATIVE:
        return 3;
    default:
        return 1;
    }
}

} // namespace

ClipContentTimelineNode::ClipContentTimelineNode(ClipContentTimeline const* timeline)
    : TimelineNode(timeline), mTimeline(timeline), mTimeSignature(clipSignature(engine::TimeSignature::DEFAULT_VALUE)) {
    if (timeline == nullptr)
        return;
    // Built in the constructor, before init() handles the automations, because their nodes look up
    // this clip's cue marker node when they are made.
    if (CueMarkerTimeline* cues = timeline->getCueMarkerTimeline())
        mCueMarkers = dynamic_cast<ClipCueMarkerTimelineNode*>(cues->createEngineObjectNodeHierarchy());
    mShuffle = timeline->getShuffle();
    mAccent = timeline->getAccent();
    mTimeSignature = clipSignature(timeline->getTimeSignature());
}

ClipContentTimelineNode::~ClipContentTimelineNode() {
    delete mCueMarkers;
}

void ClipContentTimelineNode::init() {
    TimelineNode::init();
    if (mTimeline == nullptr)
        return;
    // The numbers are the child types that ClipContentTimeline queues to and childTypeOf()
    // returns.
    initChildType(1, mTimeline->getAbsoluteAutomationTimelinesRelationship());
    initChildType(2, mTimeline->getAdditiveAutomationTimelinesRelationship());
    initChildType(3, mTimeline->getMultiplicativeAutomationTimelinesRelationship());
}

// Audio thread.
void ClipContentTimelineNode::onMessage(unsigned int message, engine::Arguments const* arguments) {
    // Each message handled here reads argument 0, so messages without one are dropped.
    if (arguments == nullptr || arguments->getCount() < 1)
        return;
    switch (message) {
    case SET_SHUFFLE:
        mShuffle = arguments->getBool(0);
        break;
    case SET_ACCENT:
        mAccent = arguments->getDouble(0);
        break;
    case SET_TIME_SIGNATURE:
        mTimeSignature = clipSignature(arguments->getInt(0));
        break;
    default:
        break;
    }
}

ClipAutomationTimelineNode* ClipContentTimelineNode::getAutomationTimeline(EngineObjectNode const* valueAtomNode,
                                                                         ClipAutomationSelectorEnum selector) const {
    // Without this test an unknown selector would fall through childTypeOf() to 1 and search the
    // absolute automations.
    if (selector != ClipAutomationSelectorEnum::ABSOLUTE && selector != ClipAutomationSelectorEnum::ADDITIVE &&
        selector != ClipAutomationSelectorEnum::MULTIPLICATIVE)
        return nullptr;
    unsigned int const type = childTypeOf(selector);
    for (size_t i = 0; i < getChildNodeCount(type); ++i) {
        auto* automation = static_cast<ClipAutomationTimelineNode*>(getChildNode(type, i));
        // Compared by node identity. A null argument therefore matches the first automation that
        // has no value atom node.
        if (automation->getValueAtomNode() == valueAtomNode)
            return automation;
    }
    return nullptr;
}

ClipAutomationTimelineNode* ClipContentTimelineNode::getAutomationTimeline(size_t index,
                                                                         ClipAutomationSelectorEnum selector) const {
    // The selector is not tested here: ADDITIVE with index 0 reads child type 2, entry 0.
    return static_cast<ClipAutomationTimelineNode*>(getChildNode(childTypeOf(selector), index));
}

} // namespace mvr::core
