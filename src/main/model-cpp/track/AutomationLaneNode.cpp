#include "src/main/model-cpp/track/AutomationLaneNode.h"

#include "src/main/cpp/NodeManager.h"
#include "src/main/cpp/core/Arguments.h"
#include "src/main/model-cpp/atoms/ValueAtomNode.h"
#include "src/main/model-cpp/sequencer/AutomationLaneSequencerChainBase.h"
#include "src/main/model-cpp/timeline/EventTimelineNode.h"

namespace mvr::core {

AutomationLaneNode::AutomationLaneNode(EngineObject const* lane) : EngineObjectNode(lane) {}

AutomationLaneNode::~AutomationLaneNode() {
    disconnectFromAtom();
    delete mChain;
}

void AutomationLaneNode::onMessage(unsigned int message, engine::Arguments const* arguments) {
    bool const hasArgument = arguments != nullptr && arguments->getCount() > 0;
    switch (message) {
    case SET_TIMELINE:
        setArrangementAutomationTimeline(
            hasArgument ? static_cast<EventTimelineNode*>(arguments->getPointer(0)) : nullptr);
        return;
    case SET_VALUE_ATOM:
        setValueAtomNode(hasArgument ? static_cast<ValueAtomNode*>(arguments->getPointer(0)) : nullptr,
                         arguments != nullptr && arguments->getCount() > 1
                             ? static_cast<AutomationLaneSequencerChainBase*>(arguments->getPointer(1))
                             : nullptr);
        return;
    default:
        return;
    }
}

void AutomationLaneNode::setArrangementAutomationTimeline(EventTimelineNode* timeline) {
    mTimeline = timeline;
    if (mChain == nullptr)
        return;
    // The chain lets go of the old timeline's events, also when none follows.
    mChain->setArrangementAutomationTimeline(nullptr);
    connectToAtom();
}

void AutomationLaneNode::setValueAtomNode(ValueAtomNode* atom, AutomationLaneSequencerChainBase* chain) {
    disconnectFromAtom();
    if (mChain != nullptr && mChain != chain)
        NodeManager::retire(mChain);
    mValueAtom = atom;
    mChain = atom != nullptr ? chain : nullptr;
    if (atom == nullptr && chain != nullptr)
        NodeManager::retire(chain);
    connectToAtom();
}

void AutomationLaneNode::adoptValueAtomNode(ValueAtomNode* atom) {
    if (mValueAtom != nullptr || atom == nullptr)
        return;
    setValueAtomNode(atom, atom->createCompatibleSequencerChain());
}

void AutomationLaneNode::afterDocumentNodeCreated(EngineObject const* object) {
    if (mValueAtom == nullptr && sAtomLookup != nullptr)
        adoptValueAtomNode(sAtomLookup(object));
}

void AutomationLaneNode::connectToAtom() {
    if (mValueAtom == nullptr || mChain == nullptr)
        return;
    mValueAtom->attachSequencerChain(mChain);
    connectToTimeline();
}

void AutomationLaneNode::connectToTimeline() {
    if (mTimeline != nullptr && mChain != nullptr)
        mChain->setArrangementAutomationTimeline(mTimeline);
}

void AutomationLaneNode::disconnectFromAtom() {
    if (mValueAtom != nullptr)
        mValueAtom->detachSequencerChain(mChain);
}

} // namespace mvr::core
