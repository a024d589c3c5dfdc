// The node of a track's MIDI parameter container. It passes the track's notes through and mixes in the
// MIDI messages its parameter atoms emit, delayed by the absolute delay so that they stay aligned with
// the track's delayed clip notes (at whole-sample resolution). Child type 0: the parameter atoms' nodes,
// in model order; they hand their messages to addEventFromChild while they run.
//
// Threads: built on the "Object Manager" thread (the pending ring is made in init); child changes,
// messages and processing on the audio thread. The track node calls processf directly every block.
// Nothing allocates in a block except an event buffer that has to grow; a full ring drops and counts.
#pragma once

#include "src/main/cpp/port/EventOutport.h"
#include "src/main/include/engine/event/Events.h"
#include "src/main/model-cpp/component/ComponentNodeWithChildren.h"
#include "src/main/model-cpp/component/NodeChildContainer.h"

#include <vector>

namespace mvr::core {

class MidiParameterContainer;

class alignas(64) MidiParameterContainerNode : public ComponentNodeWithChildren {
public:
    static constexpr unsigned int PARAMETERS = 0;
    static constexpr size_t RING_SIZE = 16384;
    static constexpr size_t RING_MASK = RING_SIZE - 1;
    static constexpr unsigned int EVENT_CAPACITY = 64;
    // Room kept in the run list beyond the parameters present at init.
    static constexpr size_t RUN_LIST_RESERVE = 64;

    explicit MidiParameterContainerNode(MidiParameterContainer* container);
    ~MidiParameterContainerNode() override;

    void init() override;
    void afterInit() override;
    void connectInport(unsigned int index, engine::Outport const* outport) override;
    engine::Outport* getOutport(unsigned int index) override;
    NodeChildContainerBase* getChildContainer(unsigned int childType) const override;
    void doAddChildNode(unsigned int childType, EngineObjectNode* child, size_t index) override;
    void doRemoveChildNode(unsigned int childType, EngineObjectNode* child, size_t index) override;
    void doClearChildNodes(unsigned int childType) override;
    void childProcessableWasInvalidated(engine::Processable* child) override;
    // The track calls processf itself.
    engine::ProcessableAndProcessFunc chooseProcessFunc(engine::ProcessableOptions*) override { return {}; }

    void setAbsoluteDelay(int samples) { mAbsoluteDelay = samples; }
    int getAbsoluteDelay() const { return mAbsoluteDelay; }
    // A parameter's MIDI message (status in bits 0-7, data in 8-15 and 16-23) at a time of this block.
    void addEventFromChild(engine::MidiEvent const& event);
    uint32_t getDroppedCount() const { return mDropped; }
    size_t getPendingCount() const { return (mWrite - mRead) & RING_MASK; }

    // Audio thread.
    void processf(engine::Context const* context);

private:
    // Runs the parameters and moves what they sent into the ring, in time order.
    void collectParameterEvents(engine::Context const* context);

    MidiParameterContainer* const mContainer;
    engine::EventOutport const* mInput = nullptr;
    engine::EventOutport mOutput;
    engine::EventOutport mChildEvents;
    NodeChildContainer<EngineObjectNode> mParameters;
    std::vector<engine::ProcessableAndProcessFunc> mRunList;
    bool mRebuild = true;
    std::vector<engine::NoteEvent> mRing;
    size_t mRead = 0;
    size_t mWrite = 0;
    uint32_t mDropped = 0;
    int mAbsoluteDelay = 0;
};

} // namespace mvr::core
