/*
 * Holds the nodes of a container's chains, wires the container's audio and note inputs to them and
 * owns the stereo mix that is its output. Chains come and go through addChildNode, removeChildNode
 * and clearChildNodes, which handle the wiring and the parent link, change the list, and then call
 * a hook (onAddChain, onRemoveChain or onRemoveAllChains) where a subclass adjusts its own state.
 * An input connected later is passed on to the chains already present.
 */
#include "src/main/model-cpp/device/MultiNestedDeviceChainContainerNode.h"

#include "base/core/Assert.h"
#include "src/main/cpp/core/Context.h"
#include "src/main/cpp/core/Engine.h"
#include "src/main/cpp/dsp/AudioBuffer.h"
#include "src/main/model-cpp/device/ChainListNodes.h"
#include "src/main/model-cpp/device/MultiNestedDeviceChainContainer.h"

namespace mvr::core {

namespace {

constexpr uint32_t MIX_FRAMES_WITHOUT_ENGINE = 1024;

} // namespace

MultiNestedDeviceChainContainerNode::MultiNestedDeviceChainContainerNode(
    MultiNestedDeviceChainContainer const* container)
    : NestedDeviceChainContainerNode(container) {}

MultiNestedDeviceChainContainerNode::~MultiNestedDeviceChainContainerNode() = default;

void MultiNestedDeviceChainContainerNode::init() {
    ComponentNodeWithChildren::init();
    auto* container = const_cast<MultiNestedDeviceChainContainer*>(
        static_cast<MultiNestedDeviceChainContainer const*>(getModelObject()));
    if (container != nullptr) {
        // The children have to be filled in before holdItemNodes can go through them.
        initChildType(CHAINS, container->getNestedDeviceChainsRelationship());
        chainlist::holdItemNodes(mChains.getChildren());
    }
    engine::Engine const* engine = engine::Engine::getInstance();
    // The mix is one internal block long, or 1024 frames without an engine. It is made here and
    // not in the constructor, so getOutport(0) has nothing to give before init.
    mMix =
        std::make_unique<engine::AudioOutport>(engine ? engine->getInternalBlockSize() : MIX_FRAMES_WITHOUT_ENGINE, 2);
}

void MultiNestedDeviceChainContainerNode::afterInit() {
    ComponentNode::afterInit();
    for (EngineObjectNode* chain : mChains.getChildren())
        chain->afterInit();
}

engine::Outport const* MultiNestedDeviceChainContainerNode::getPortToConnectChildTo(unsigned int port) const {
    if (port == 0)
        return mAudioInput;
    return port == 1 ? mNoteInput : nullptr;
}

// The port's type is not checked: port 0 must get an audio port and port 1 an event port. Null is
// accepted and disconnects the input.
void MultiNestedDeviceChainContainerNode::connectInport(unsigned int port, engine::Outport const* outport) {
    if (port == 0)
        mAudioInput = static_cast<engine::AudioOutport const*>(outport);
    else if (port == 1)
        mNoteInput = static_cast<engine::EventOutport const*>(outport);
    else
        return;
    // The input is stored even when the chains are not wired to it, because a subclass may read it
    // itself, as the effect selector does with its audio.
    if (shouldAutoConnectChainsInputs(port))
        for (EngineObjectNode* chain : mChains.getChildren())
            static_cast<NestedDeviceChainNode*>(chain)->connectInport(port, getPortToConnectChildTo(port));
}

engine::Outport* MultiNestedDeviceChainContainerNode::getOutport(unsigned int index) {
    return index == 0 ? mMix.get() : nullptr;
}

NodeChildContainerBase* MultiNestedDeviceChainContainerNode::getChildContainer(unsigned int childType) const {
    return childType == CHAINS ? const_cast<NodeChildContainer<NestedDeviceChainNode>*>(&mChains) : nullptr;
}

void MultiNestedDeviceChainContainerNode::addChildNode(unsigned int childType, EngineObjectNode* child, size_t index) {
    if (childType != CHAINS)
        unknownChildType();
    auto* chain = dynamic_cast<NestedDeviceChainNode*>(child);
    QUENDA_ASSERT(chain != nullptr, "a chain container holds nested chain nodes only");
    // The chain gets its inputs and its parent before it joins the list, so a listed chain is
    // already wired.
    for (unsigned int port = 0; port < 2; ++port)
        if (shouldAutoConnectChainsInputs(port))
            chain->connectInport(port, getPortToConnectChildTo(port));
    chain->setParentProcessable(this);
    doAddChildNode(childType, child, index);
    // Only the step from no chain to one is reported here; further additions leave the
    // configuration as it is.
    if (getChainCount() == 1)
        reconfigureAndNotifyParent();
    // The hook comes last because subclasses look the new chain up with getChainAt(index).
    onAddChain(index);
}

void MultiNestedDeviceChainContainerNode::removeChildNode(unsigned int childType, EngineObjectNode* child,
                                                          size_t index) {
    if (childType != CHAINS)
        unknownChildType();
    // The chain's node may outlive its place here, so it must not keep pointers to this
    // container's inputs or to the container itself.
    child->connectInport(0, nullptr);
    child->connectInport(1, nullptr);
    child->setParentProcessable(nullptr);
    doRemoveChildNode(childType, child, index);
    // The chain has already left the list: after removing index 1 of three, the hook gets 1 while
    // getChainAt(1) is the former third chain.
    onRemoveChain(index);
}

void MultiNestedDeviceChainContainerNode::clearChildNodes(unsigned int childType) {
    if (childType != CHAINS)
        unknownChildType();
    // The links are cut before the list is emptied, since afterwards the chains can no longer be
    // reached through it.
    for (EngineObjectNode* chain : mChains.getChildren()) {
        chain->connectInport(0, nullptr);
        chain->connectInport(1, nullptr);
        chain->setParentProcessable(nullptr);
    }
    doClearChildNodes(childType);
    onRemoveAllChains();
}

void MultiNestedDeviceChainContainerNode::doAddChildNode(unsigned int, EngineObjectNode* child, size_t index) {
    mChains.addChild(child, index);
}

void MultiNestedDeviceChainContainerNode::doRemoveChildNode(unsigned int, EngineObjectNode* child, size_t index) {
    mChains.removeChild(child, index);
    // Unlike an addition, each removal is reported, whatever number of chains is left.
    reconfigureAndNotifyParent();
}

void MultiNestedDeviceChainContainerNode::doClearChildNodes(unsigned int) {
    mChains.clearChildren();
    reconfigureAndNotifyParent();
}

// A missing input counts as quiet, so callers need no null check of their own.
bool MultiNestedDeviceChainContainerNode::isAudioInputRelevant(unsigned int frames) const {
    engine::AudioBuffer const* buffer = mAudioInput ? mAudioInput->getBuffer() : nullptr;
    return buffer != nullptr && !buffer->isQuiet(frames);
}

} // namespace mvr::core
