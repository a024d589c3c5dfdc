/*
 * Joins a timeline, a value atom node and a sequencer chain, in whichever order they arrive.
 * Messages and the document hook end in the same two setters, which store the pointers and then
 * call connectToAtom. That call hands the chain to the atom and the timeline to the chain, and
 * does nothing until atom and chain are both there. A chain is kept only together with an atom, so
 * a lane without an atom holds just its timeline. Detaching leaves the stored pointers as they
 * are.
 */
#include "src/main/model-cpp/track/AutomationLaneNode.h"

#include "src/main/cpp/NodeManager.h"
#include "src/main/cpp/core/Arguments.h"
#include "src/main/model-cpp/atoms/values/ValueAtom.h"
#include "src/main/model-cpp/atoms/values/ValueAtomNode.h"
#include "src/main/model-cpp/sequencer/AutomationLaneSequencerChainBase.h"
#include "src/main/model-cpp/timeline/ArrangementAutomationTimeline.h"
#include "src/main/model-cpp/timeline/ArrangementAutomationTimelineNode.h"
#include "src/main/model-cpp/timeline/AutomationEventTimelineNode.h"
#include "src/main/model-cpp/timeline/EventTimelineNode.h"
#include "src/main/model-cpp/track/PermanentAutomationLane.h"

namespace mvr::core {

namespace {

// The events of an arrangement automation timeline's node (or the node itself when it holds events).
EventTimelineNode* eventTimelineOf(engine::EngineNode* node) {
    // The automation node is tried first because its events sit in an inner timeline; a null node
    // or one of another type gives null.
    if (auto* automation = dynamic_cast<ArrangementAutomationTimelineNode*>(node))
        return automation->getAutomationEventTimeline();
    return dynamic_cast<EventTimelineNode*>(node);
}

ValueAtomNode* modelAtomNode(EngineObject const* object) {
    auto const* lane = dynamic_cast<PermanentAutomationLane const*>(object);
    ValueAtom* atom = lane != nullptr ? lane->getValueAtom() : nullptr;
    // Only an atom node that already exists is used; unlike the timeline's, it is not made here.
    return atom != nullptr ? dynamic_cast<ValueAtomNode*>(atom->getNode()) : nullptr;
}

// The node of the lane model's arrangement automation timeline, made when it has none yet.
EngineObjectNode* modelTimelineNode(EngineObject const* object) {
    auto const* lane = dynamic_cast<PermanentAutomationLane const*>(object);
    ArrangementAutomationTimeline* timeline = lane != nullptr ? lane->getArrangementTrackAutomationTimeline() : nullptr;
    return timeline != nullptr ? timeline->createEngineObjectNodeHierarchy() : nullptr;
}

} // namespace

AutomationLaneNode::AutomationLaneNode(EngineObject const* lane) : EngineObjectNode(lane) {}

AutomationLaneNode::~AutomationLaneNode() {
    // The atom must let go of the chain before the delete, or it could be left with a pointer to
    // freed memory.
    disconnectFromAtom();
    delete mChain;
}

void AutomationLaneNode::onMessage(unsigned int message, engine::Arguments const* arguments) {
    bool const hasArgument = arguments != nullptr && arguments->getCount() > 0;
    switch (message) {
    case SET_TIMELINE:
        setArrangementAutomationTimeline(
            eventTimelineOf(hasArgument ? static_cast<engine::EngineNode*>(arguments->getPointer(0)) : nullptr));
        return;
    case SET_VALUE_ATOM:
        // A missing argument or a node of another type becomes null, which unbinds the lane.
        setValueAtomNode(hasArgument
                             ? dynamic_cast<ValueAtomNode*>(static_cast<engine::EngineNode*>(arguments->getPointer(0)))
                             : nullptr,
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
    // Passing the current chain again must not retire it while it stays in use. With a null atom
    // that same chain is skipped here and retired once below; a different chain is retired below
    // in addition to the old one here.
    if (mChain != nullptr && mChain != chain)
        NodeManager::retire(mChain);
    mValueAtom = atom;
    mChain = atom != nullptr ? chain : nullptr;
    if (atom == nullptr && chain != nullptr)
        NodeManager::retire(chain);
    connectToAtom();
}

void AutomationLaneNode::adoptValueAtomNode(ValueAtomNode* atom) {
    // Checked before the chain is created, so that no chain is made without an owner.
    if (mValueAtom != nullptr || atom == nullptr)
        return;
    setValueAtomNode(atom, atom->createCompatibleSequencerChain());
}

// A document read at login sets the lane's timeline and atom before any node exists, so their messages
// were never sent: the lane takes both from its model here.
void AutomationLaneNode::afterDocumentNodeCreated(EngineObject const* object) {
    // The timeline goes first: on a lane with no chain yet it is only stored, and taking the atom
    // then connects both at once.
    if (mTimeline == nullptr)
        setArrangementAutomationTimeline(eventTimelineOf(modelTimelineNode(object)));
    if (mValueAtom == nullptr)
        adoptValueAtomNode(sAtomLookup != nullptr ? sAtomLookup(object) : modelAtomNode(object));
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
