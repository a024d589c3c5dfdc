// The engine side of an automation lane: it ties the lane's arrangement automation timeline to the value
// atom node it automates, through the sequencer chain that plays the one into the other. It owns the
// chain; the timeline's node belongs to the timeline's object and the value atom node to the parameter's
// owner (both borrowed). The track's automation lanes processor runs the chain.
//
// Messages (audio thread): 0 the node of the arrangement automation timeline (or none); 1 the value atom
// node with the chain prepared for it on the object-manager thread (or none). A replaced chain goes back to the
// object-manager thread through the node manager's deletion ring. Nothing here allocates on the audio
// thread.
#pragma once

#include "src/main/model-cpp/component/EngineObjectNode.h"

namespace mvr::core {

class AutomationLaneSequencerChainBase;
class EventTimelineNode;
class ValueAtomNode;

class alignas(64) AutomationLaneNode : public EngineObjectNode {
public:
    static constexpr unsigned int SET_TIMELINE = 0;
    static constexpr unsigned int SET_VALUE_ATOM = 1;

    explicit AutomationLaneNode(EngineObject const* lane);
    ~AutomationLaneNode() override;

    void onMessage(unsigned int message, engine::Arguments const* arguments) override;
    void afterDocumentNodeCreated(EngineObject const* object) override;

    // Audio thread. The timeline (borrowed) whose events the chain plays; none drops them.
    void setArrangementAutomationTimeline(EventTimelineNode* timeline);
    // Audio thread. The value atom node and the chain made for it (taken over); the old atom node lets go
    // of the old chain first, which is retired.
    void setValueAtomNode(ValueAtomNode* atom, AutomationLaneSequencerChainBase* chain);
    // A lane that has no value atom node yet takes this one, with a chain made here. Object-manager
    // thread, or the applying thread while the document is built.
    void adoptValueAtomNode(ValueAtomNode* atom);

    void connectToAtom();
    void connectToTimeline();
    void disconnectFromAtom();
    void beforeRemove() { disconnectFromAtom(); }

    AutomationLaneSequencerChainBase* getSequencerChain() const { return mChain; }
    EventTimelineNode* getArrangementAutomationTimeline() const { return mTimeline; }
    ValueAtomNode* getValueAtomNode() const { return mValueAtom; }

    // Where afterDocumentNodeCreated looks up the value atom node; by default the lane model's
    // "value_atom" node.
    using AtomLookup = ValueAtomNode* (*)(EngineObject const* lane);
    static void setAtomLookup(AtomLookup lookup) { sAtomLookup = lookup; }

private:
    EventTimelineNode* mTimeline = nullptr;
    ValueAtomNode* mValueAtom = nullptr;
    AutomationLaneSequencerChainBase* mChain = nullptr;
    static inline AtomLookup sAtomLookup = nullptr;
};

} // namespace mvr::core
