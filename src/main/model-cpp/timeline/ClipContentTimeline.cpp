/*
 * Mirrors a clip's settings and its three lists of automations into the clip's node. Settings go
 * out as messages after being stored. List changes go through the node manager's queue: an add is
 * queued after the model has taken the timeline, a removal or clear before the model lets it go.
 * While the clip has no node nothing is queued, and ClipContentTimelineNode::init() later starts
 * from the model's lists as they then stand.
 */
#include "src/main/model-cpp/timeline/ClipContentTimeline.h"

#include "model-gen/mavro_core/AbsoluteClipAutomationTimelineBase.h"
#include "model-gen/mavro_core/AdditiveClipAutomationTimelineBase.h"
#include "model-gen/mavro_core/MultiplicativeClipAutomationTimelineBase.h"
#include "src/main/cpp/NodeManager.h"
#include "src/main/cpp/core/Arguments.h"
#include "src/main/model-cpp/timeline/ClipContentTimelineNode.h"

namespace mvr::core {

namespace {

// Child types in the clip's node. They must match the numbers used in
// ClipContentTimelineNode::init() and childTypeOf(), or automations would land in the list of
// another kind.
constexpr unsigned int ABSOLUTE_AUTOMATION = 1;
constexpr unsigned int ADDITIVE_AUTOMATION = 2;
constexpr unsigned int MULTIPLICATIVE_AUTOMATION = 3;

} // namespace

void ClipContentTimeline::doSetShuffle(bool shuffle) {
    ClipContentTimelineBase::doSetShuffle(shuffle);
    // Like the accent and time signature below, the value is read back from the model, so the node
    // gets what was stored.
    sendMessage(ClipContentTimelineNode::SET_SHUFFLE, engine::Arguments::createWithBool(getShuffle()));
}

void ClipContentTimeline::doSetAccent(double accent) {
    ClipContentTimelineBase::doSetAccent(accent);
    sendMessage(ClipContentTimelineNode::SET_ACCENT, engine::Arguments::createWithDouble(getAccent()));
}

void ClipContentTimeline::doSetTimeSignature(int32_t timeSignature) {
    ClipContentTimelineBase::doSetTimeSignature(timeSignature);
    sendMessage(ClipContentTimelineNode::SET_TIME_SIGNATURE, engine::Arguments::createWithInt(getTimeSignature()));
}

void ClipContentTimeline::queueAdd(unsigned int childType, EngineObject* timeline, uint64_t index) {
    NodeManager* manager = hasNode() ? nodeManager() : nullptr;
    if (manager == nullptr || timeline == nullptr)
        return;
    // Builds the automation's node together with the nodes below it, then queues it at the model's
    // index. Adding the third additive timeline, for example, queues child type 2 at index 2,
    // which keeps both lists in the same order.
    if (EngineObjectNode* node = timeline->createEngineObjectNodeHierarchy())
        manager->queueAddChildNode(getNode(), childType, node, index);
}

void ClipContentTimeline::queueRemove(unsigned int childType, EngineObject* timeline, uint64_t index) {
    NodeManager* manager = hasNode() ? nodeManager() : nullptr;
    // A timeline that never got a node has nothing to take out of the node's list, so it is
    // skipped.
    if (manager != nullptr && timeline != nullptr && timeline->hasNode())
        manager->queueRemoveChildNode(getNode(), childType, timeline->getNode(), index);
}

// Queued before the model lets the automations go, so that no node outlives its object in the list.
void ClipContentTimeline::queueClear(unsigned int childType) {
    // One queued step empties the whole list of this kind; the other two kinds are untouched.
    if (NodeManager* manager = hasNode() ? nodeManager() : nullptr)
        manager->queueClearChildNodes(getNode(), childType);
}

// Generates the add, remove and clear hooks for one kind, so the three kinds cannot drift apart in
// their order of steps. The removal is queued first because it needs the timeline's node and its
// index, which are read while the model still holds the timeline.
#define CLIP_AUTOMATION_HOOKS(Kind, ChildType)                                                                     \
    void ClipContentTimeline::doAdd##Kind##AutomationTimeline(Kind##ClipAutomationTimelineBase* timeline,          \
                                                              uint64_t index) {                                    \
        ClipContentTimelineBase::doAdd##Kind##AutomationTimeline(timeline, index);                                 \
        queueAdd(ChildType, timeline, index);                                                                      \
    }                                                                                                              \
    void ClipContentTimeline::doRemove##Kind##AutomationTimeline(Kind##ClipAutomationTimelineBase* timeline,       \
                                                                 uint64_t index, bool deleted) {                   \
        queueRemove(ChildType, timeline, index);                                                                   \
        ClipContentTimelineBase::doRemove##Kind##AutomationTimeline(timeline, index, deleted);                     \
    }                                                                                                              \
    void ClipContentTimeline::doClear##Kind##AutomationTimelines() {                                               \
        queueClear(ChildType);                                                                                     \
        ClipContentTimelineBase::doClear##Kind##AutomationTimelines();                                             \
    }

CLIP_AUTOMATION_HOOKS(Absolute, ABSOLUTE_AUTOMATION)
CLIP_AUTOMATION_HOOKS(Additive, ADDITIVE_AUTOMATION)
CLIP_AUTOMATION_HOOKS(Multiplicative, MULTIPLICATIVE_AUTOMATION)

#undef CLIP_AUTOMATION_HOOKS

} // namespace mvr::core
