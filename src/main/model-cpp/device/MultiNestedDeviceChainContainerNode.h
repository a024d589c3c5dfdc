// The node of a container with a list of nested chains (layers, selectors, multi-output plug-ins): the
// chains' nodes as children of type 0 in list order, the container's audio (0) and note (1) inputs, handed
// on to every chain unless a subclass feeds its chains itself, and a stereo mix output (outport 0).
// Built on the object-manager thread; audio thread afterwards.
#pragma once

#include "src/main/cpp/port/AudioOutport.h"
#include "src/main/cpp/port/EventOutport.h"
#include "src/main/model-cpp/device/NestedDeviceChainContainerNode.h"
#include "src/main/model-cpp/device/NestedDeviceChainNode.h"

#include <memory>

namespace mvr::core {

class MultiNestedDeviceChainContainer;

class alignas(64) MultiNestedDeviceChainContainerNode : public NestedDeviceChainContainerNode {
public:
    static constexpr unsigned int CHAINS = 0;

    explicit MultiNestedDeviceChainContainerNode(MultiNestedDeviceChainContainer const* container);
    ~MultiNestedDeviceChainContainerNode() override;

    void init() override;
    void afterInit() override;
    void connectInport(unsigned int port, engine::Outport const* outport) override;
    engine::Outport* getOutport(unsigned int index) override;
    bool shouldProcessChildren() override { return false; }

    virtual bool shouldAutoConnectChainsInputs(unsigned int /*port*/) const { return true; }
    virtual void onAddChain(size_t /*index*/) {}
    virtual void onRemoveChain(size_t /*index*/) {}
    virtual void onRemoveAllChains() {}
    // 0 the container's audio input, 1 its note input, else none.
    virtual engine::Outport const* getPortToConnectChildTo(unsigned int port) const;

    void addChildNode(unsigned int childType, EngineObjectNode* child, size_t index) override;
    void removeChildNode(unsigned int childType, EngineObjectNode* child, size_t index) override;
    void clearChildNodes(unsigned int childType) override;
    NodeChildContainerBase* getChildContainer(unsigned int childType) const override;
    void doAddChildNode(unsigned int childType, EngineObjectNode* child, size_t index) override;
    void doRemoveChildNode(unsigned int childType, EngineObjectNode* child, size_t index) override;
    void doClearChildNodes(unsigned int childType) override;

    NodeChildContainer<NestedDeviceChainNode> const& getChains() const { return mChains; }
    size_t getChainCount() const { return mChains.getChildren().size(); }
    NestedDeviceChainNode* getChainAt(size_t index) const { return mChains.getTypedChildAt(index); }

protected:
    // Whether the audio input is connected and not quiet over the block.
    bool isAudioInputRelevant(unsigned int frames) const;

    NodeChildContainer<NestedDeviceChainNode> mChains;
    engine::AudioOutport const* mAudioInput = nullptr;
    engine::EventOutport const* mNoteInput = nullptr;
    std::unique_ptr<engine::AudioOutport> mMix;
};

} // namespace mvr::core
