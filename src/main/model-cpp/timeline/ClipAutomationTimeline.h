// A clip's automation of one parameter (absolute, additive or multiplicative); free run (message 0) loops
// it by its own cue markers instead of the clip's. Object-manager thread only.
#pragma once

#include "model-gen/mavro_core/ClipAutomationTimelineBase.h"

namespace mvr::core {

class ClipAutomationTimeline : public ClipAutomationTimelineBase {
public:
    ClipAutomationTimeline() = default;
    ~ClipAutomationTimeline() override = default;

    void doSetFreeRun(bool freeRun) override;
    // Stored, then message 1 with the atom's node (none without an atom, or while this has no node).
    void doSetValueAtom(ValueAtom* valueAtom) override;
    EngineObjectNode* doCreateNode() override;
};

} // namespace mvr::core
