// An automation lane of a track: the parameter it automates (value atom, not owned) and the arrangement
// automation timeline that holds its curve. Every change of either goes to the lane's node, also when it
// did not change: message 0 with the timeline's node, message 1 with the value atom's existing node and
// a sequencer chain made here, on the object-manager thread, for that node's value type. Object-manager
// thread only.
#pragma once

#include "model-gen/mavro_core/PermanentAutomationLaneBase.h"

namespace mvr::core {

class PermanentAutomationLane : public PermanentAutomationLaneBase {
public:
    PermanentAutomationLane() = default;
    ~PermanentAutomationLane() override = default;

    EngineObjectNode* doCreateNode() override;
    void doSetValueAtom(ValueAtom* valueAtom) override;
    void doSetArrangementTrackAutomationTimeline(ArrangementAutomationTimeline* timeline) override;
};

} // namespace mvr::core
