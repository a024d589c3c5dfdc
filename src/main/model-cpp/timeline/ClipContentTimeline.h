// A clip's content: cue markers, shuffle (message 0), accent (1), time signature (4), and its three kinds of
// clip automation mirrored into child types 1-3 of its node. Object-manager thread only.
#pragma once

#include "model-gen/mavro_core/ClipContentTimelineBase.h"

#include <cstdint>

namespace mvr::core {

// Overrides the model's setters and list hooks so that each change also reaches the node. The
// hooks for the three kinds share the private queue helpers and differ in the child type they
// pass.
class ClipContentTimeline : public ClipContentTimelineBase {
public:
    ClipContentTimeline() = default;
    ~ClipContentTimeline() override = default;

    // This setter and the next two store through the base and then send the stored value.
    void doSetShuffle(bool shuffle) override;
    void doSetAccent(double accent) override;
    void doSetTimeSignature(int32_t timeSignature) override;
    // Stores first, then queues the new node at the same index.
    void doAddAbsoluteAutomationTimeline(AbsoluteClipAutomationTimelineBase* timeline, uint64_t index) override;
    // Queues the node's removal first, then passes the deleted flag on to the base unchanged.
    void doRemoveAbsoluteAutomationTimeline(AbsoluteClipAutomationTimelineBase* timeline, uint64_t index,
                                            bool deleted) override;
    void doClearAbsoluteAutomationTimelines() override;
    void doAddAdditiveAutomationTimeline(AdditiveClipAutomationTimelineBase* timeline, uint64_t index) override;
    void doRemoveAdditiveAutomationTimeline(AdditiveClipAutomationTimelineBase* timeline, uint64_t index,
                                            bool deleted) override;
    void doClearAdditiveAutomationTimelines() override;
    void doAddMultiplicativeAutomationTimeline(MultiplicativeClipAutomationTimelineBase* timeline,
                                               uint64_t index) override;
    void doRemoveMultiplicativeAutomationTimeline(MultiplicativeClipAutomationTimelineBase* timeline, uint64_t index,
                                                  bool deleted) override;
    void doClearMultiplicativeAutomationTimelines() override;

private:
    // These helpers do nothing without a node or a node manager, so the hooks can be called before
    // the clip has a node.
    void queueAdd(unsigned int childType, EngineObject* timeline, uint64_t index);
    void queueRemove(unsigned int childType, EngineObject* timeline, uint64_t index);
    void queueClear(unsigned int childType);
};

} // namespace mvr::core
