/*
 * Runs at most one nested chain inside the slot. The chain's node arrives from the model in init
 * or later by message, and both ways lead to attach, which wires inputs, parent and proxies. The
 * inputs are also remembered here, because they may be connected while the slot is empty. Each
 * change of chain makes the slot choose its process function again, and processf relies on that:
 * it runs with a chain in place and does not check for one.
 */
#include "src/main/model-cpp/device/NestedDeviceChainSlotNode.h"

#include "src/main/cpp/core/Arguments.h"
#include "src/main/cpp/core/Context.h"
#include "src/main/cpp/dsp/AudioBuffer.h"
#include "src/main/model-cpp/device/NestedDeviceChain.h"
#include "src/main/model-cpp/device/NestedDeviceChainNode.h"
#include "src/main/model-cpp/device/NestedDeviceChainSlot.h"

namespace mvr::core {

NestedDeviceChainSlotNode::NestedDeviceChainSlotNode(NestedDeviceChainSlot const* slot)
    : NestedDeviceChainContainerNode(slot), mAudioOut(&engine::NULLPORT_STEREO),
      mNotesOut(engine::EventOutport::getDummyOutport()) {}

NestedDeviceChainSlotNode::~NestedDeviceChainSlotNode() {
    // Back to a chain that still lives; destroyed with this node when the chain went first.
    EngineObject::letGoOfTakenNode(mChain);
}

void NestedDeviceChainSlotNode::init() {
    initPolyphony();
    auto const* slot = static_cast<NestedDeviceChainSlot const*>(getModelObject());
    NestedDeviceChain* chain = slot ? slot->getNestedDeviceChain() : nullptr;
    if (chain != nullptr) {
        EngineObjectNode* node = chain->createEngineObjectNode();
        // Held here, so that the chain does not retire it under this node.
        EngineObject::holdNodeInParent(node);
        attach(dynamic_cast<NestedDeviceChainNode*>(node));
    }
}

// The slot's own part comes first, then the chain taken in by init. A chain that arrives later
// gets this call in onMessage.
void NestedDeviceChainSlotNode::afterInit() {
    ComponentNode::afterInit();
    if (mChain != nullptr)
        mChain->afterInit();
}

engine::Outport* NestedDeviceChainSlotNode::getOutport(unsigned int index) {
    if (index == 0)
        return &mAudioOut;
    return index == 1 ? &mNotesOut : nullptr;
}

// Readers keep the addresses of the two proxies, so a change of chain moves just the targets. With
// null both go back to the dummy ports, and no reader follows a port of the chain that left.
void NestedDeviceChainSlotNode::attach(NestedDeviceChainNode* chain) {
    mChain = chain;
    if (chain == nullptr) {
        mAudioOut.setTarget(&engine::NULLPORT_STEREO);
        mNotesOut.setTarget(engine::EventOutport::getDummyOutport());
        return;
    }
    chain->connectInport(0, mAudioInput);
    chain->connectInport(1, mNoteInput);
    chain->setParentProcessable(this);
    mAudioOut.setTarget(static_cast<engine::AudioOutport const*>(chain->getOutport(0)));
    mNotesOut.setTarget(static_cast<engine::EventOutport const*>(chain->getOutport(1)));
    // Last, when the chain's inputs and parent are in place.
    chain->configureProcessFunc();
}

void NestedDeviceChainSlotNode::onMessage(unsigned int message, engine::Arguments const* arguments) {
    if (message != NestedDeviceChainSlot::SET_NESTED_DEVICE_CHAIN || arguments == nullptr ||
        arguments->getCount() < 1)
        return;
    auto* chain = dynamic_cast<NestedDeviceChainNode*>(static_cast<EngineObjectNode*>(arguments->doGetNodePointer(0)));
    // The same chain again: its wiring and process function stay as they are.
    if (chain == mChain)
        return;
    // The replaced chain must not keep this node as its parent.
    if (mChain != nullptr)
        mChain->setParentProcessable(nullptr);
    if (chain != nullptr)
        chain->afterInit();
    attach(chain);
    // chooseProcessFunc depends on whether there is a chain, which may just have changed.
    configureProcessFunc();
}

void NestedDeviceChainSlotNode::connectInport(unsigned int index, engine::Outport const* outport) {
    if (index == 0)
        mAudioInput = static_cast<engine::AudioOutport const*>(outport);
    else if (index == 1)
        mNoteInput = static_cast<engine::EventOutport const*>(outport);
    else
        return;
    // An empty slot just keeps the input, and attach passes it on when a chain comes.
    if (mChain != nullptr) {
        mChain->connectInport(index, outport);
        mChain->configureProcessFunc();
    }
}

engine::ProcessableAndProcessFunc NestedDeviceChainSlotNode::chooseProcessFunc(engine::ProcessableOptions*) {
    if (mChain == nullptr) {
        // processf no longer runs without a chain, so a true left from its last block would
        // otherwise stay.
        setPreventsSleeping(false);
        return {};
    }
    return engine::ProcessableAndProcessFunc::of(this, &NestedDeviceChainSlotNode::processf);
}

void NestedDeviceChainSlotNode::startProcessing() {
    if (mChain != nullptr)
        mChain->startProcessing();
    ComponentNode::startProcessing();
}

void NestedDeviceChainSlotNode::stopProcessing() {
    if (mChain != nullptr)
        mChain->stopProcessing();
    ComponentNode::stopProcessing();
}

// Audio thread.
void NestedDeviceChainSlotNode::processf(engine::Context const* context) {
    engine::AudioBuffer const* audio = mAudioInput ? mAudioInput->getBuffer() : nullptr;
    bool const audioRelevant = audio != nullptr && !audio->isQuiet(context->getLen());
    bool const notesRelevant = mNoteInput != nullptr && mNoteInput->getNumEvents() > 0;
    mChain->setDeviceInputHasRelevantData(audioRelevant, notesRelevant);
    bool const runs = mChain->getProcessFunc().hasFunction();
    if (runs)
        mChain->process(context);
    // The slot stays awake exactly as long as the chain has a function to run.
    setPreventsSleeping(runs);
}

} // namespace mvr::core
