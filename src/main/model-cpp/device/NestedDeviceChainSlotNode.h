// The node of a slot with a single nested chain: the slot's inputs (0 audio, 1 notes) go to the chain and
// two proxy outports show the chain's outputs. Without a chain the slot processes nothing and its proxies
// lead to the silent port and the empty note port. The current chain node is held (its chain does not
// retire it meanwhile) and given back to a living chain, or destroyed, when this node goes; a chain node
// that message 0 replaces is let go (its own object, which owns it again, retires it), so the audio thread
// frees nothing. Built on the object-manager thread; messages, connections and processing on the audio
// thread.
#pragma once

#include "src/main/cpp/port/AudioOutport.h"
#include "src/main/cpp/port/EventOutport.h"
#include "src/main/model-cpp/device/NestedDeviceChainContainerNode.h"

namespace mvr::core {

class NestedDeviceChainNode;
class NestedDeviceChainSlot;

class alignas(64) NestedDeviceChainSlotNode : public NestedDeviceChainContainerNode {
public:
    explicit NestedDeviceChainSlotNode(NestedDeviceChainSlot const* slot);
    ~NestedDeviceChainSlotNode() override;

    void init() override;
    void afterInit() override;
    void onMessage(unsigned int message, engine::Arguments const* arguments) override;
    engine::Outport* getOutport(unsigned int index) override;
    void connectInport(unsigned int index, engine::Outport const* outport) override;
    engine::ProcessableAndProcessFunc chooseProcessFunc(engine::ProcessableOptions* options) override;
    void startProcessing() override;
    void stopProcessing() override;

    NestedDeviceChainNode* getChain() const { return mChain; }

    // Audio thread.
    void processf(engine::Context const* context);

private:
    // Takes the chain node in: parent, inputs, proxies, its process function.
    void attach(NestedDeviceChainNode* chain);

    NestedDeviceChainNode* mChain = nullptr; // held
    engine::AudioOutport const* mAudioInput = nullptr;
    engine::EventOutport const* mNoteInput = nullptr;
    engine::ProxyAudioOutport mAudioOut;
    engine::ProxyEventOutport mNotesOut;
};

} // namespace mvr::core
