/*
 * Turns each setter call into a store in the base class, when the value differs, and a message
 * that carries engine nodes instead of model objects.
 */
#include "src/main/model-cpp/track/PermanentAutomationLane.h"

#include "src/main/cpp/core/Arguments.h"
#include "src/main/model-cpp/atoms/values/ValueAtom.h"
#include "src/main/model-cpp/atoms/values/ValueAtomNode.h"
#include "src/main/model-cpp/sequencer/AutomationLaneSequencerChainBase.h"
#include "src/main/model-cpp/timeline/ArrangementAutomationTimeline.h"
#include "src/main/model-cpp/track/AutomationLaneNode.h"

namespace mvr::core {

EngineObjectNode* PermanentAutomationLane::doCreateNode() {
    return new AutomationLaneNode(this);
}

void PermanentAutomationLane::doSetValueAtom(ValueAtom* valueAtom) {
    if (valueAtom != getValueAtom())
        PermanentAutomationLaneBase::doSetValueAtom(valueAtom);
    // Without a node of the lane the message would be dropped, and the chain with it.
    if (!hasNode())
        return;
    auto* atomNode = valueAtom != nullptr ? dynamic_cast<ValueAtomNode*>(valueAtom->getNode()) : nullptr;
    // A null atom, or one whose node is missing or of another type, leaves both pointers null, and
    // the message still goes out to tell the lane's node that it has no target.
    AutomationLaneSequencerChainBase* chain = atomNode != nullptr ? atomNode->createCompatibleSequencerChain() : nullptr;
    sendMessage(AutomationLaneNode::SET_VALUE_ATOM,
                engine::Arguments::createWithNodePointer(atomNode)->addPointer(static_cast<void*>(chain)));
}

void PermanentAutomationLane::doSetArrangementTrackAutomationTimeline(ArrangementAutomationTimeline* timeline) {
    if (timeline != getArrangementTrackAutomationTimeline())
        PermanentAutomationLaneBase::doSetArrangementTrackAutomationTimeline(timeline);
    // Unlike the value atom's node, the timeline's node is requested through the create call,
    // before the message that refers to it. A null timeline sends a null node.
    EngineObjectNode* node = timeline != nullptr ? timeline->createEngineObjectNode() : nullptr;
    sendMessage(AutomationLaneNode::SET_TIMELINE, engine::Arguments::createWithNodePointer(node));
}

} // namespace mvr::core
