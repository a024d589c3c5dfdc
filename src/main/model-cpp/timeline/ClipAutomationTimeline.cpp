/*
 * Sends changes of the free-run switch and of the automated value atom to the clip automation's
 * node. Both setters store first and then send what the getter returns.
 */
#include "src/main/model-cpp/timeline/ClipAutomationTimeline.h"

#include "src/main/cpp/core/Arguments.h"
#include "src/main/model-cpp/atoms/values/ValueAtom.h"
#include "src/main/model-cpp/timeline/ClipAutomationTimelineNode.h"

namespace mvr::core {

void ClipAutomationTimeline::doSetFreeRun(bool freeRun) {
    ClipAutomationTimelineBase::doSetFreeRun(freeRun);
    sendMessage(ClipAutomationTimelineNode::SET_FREE_RUN, engine::Arguments::createWithBool(getFreeRun()));
}

void ClipAutomationTimeline::doSetValueAtom(ValueAtom* valueAtom) {
    ClipAutomationTimelineBase::doSetValueAtom(valueAtom);
    EngineObjectNode* atomNode = nullptr;
    // The atom's node is made just when this timeline has a node to receive it. With no atom the
    // message carries null, which makes the node drop its previous target.
    if (hasNode() && getValueAtom() != nullptr)
        atomNode = getValueAtom()->createEngineObjectNode();
    sendMessage(ClipAutomationTimelineNode::SET_VALUE_ATOM, engine::Arguments::createWithNodePointer(atomNode));
}

EngineObjectNode* ClipAutomationTimeline::doCreateNode() {
    return new ClipAutomationTimelineNode(this);
}

} // namespace mvr::core
