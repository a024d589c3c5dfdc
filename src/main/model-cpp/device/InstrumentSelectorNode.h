// The node of an instrument selector: one nested chain at a time gets the notes, picked by the selector's
// index events (by default the output of its index atom's node; program changes on the note input set the
// index). A note-off goes to the chain that got its note-on and a sustain release to the chain that got
// the press; a deselected chain keeps running, added into the mix, until its process function goes away.
// Chains get the selector's notes in their dedicated note input; their audio input is the silent port.
// Built on the object-manager thread; audio thread afterwards.
#pragma once

#include "src/main/model-cpp/device/ChainSelection.h"
#include "src/main/model-cpp/device/MultiNestedDeviceChainContainerNode.h"

#include <vector>

namespace mvr::core {

class IndexedValueAtomNode;

class alignas(64) InstrumentSelectorNode : public MultiNestedDeviceChainContainerNode {
public:
    using MultiNestedDeviceChainContainerNode::MultiNestedDeviceChainContainerNode;

    void init() override;
    bool shouldAutoConnectChainsInputs(unsigned int) const override { return false; }
    void onAddChain(size_t index) override;
    void onRemoveChain(size_t index) override;
    void onRemoveAllChains() override;
    engine::ProcessableAndProcessFunc chooseProcessFunc(engine::ProcessableOptions* options) override;
    void startProcessing() override;
    void stopProcessing() override;

    // The index events (int records; the first may be the carried-over value at INT_MIN).
    void connectIndexSource(engine::EventOutport const* source) { mIndexSource = source; }
    void ensureChainIsProcessing(int index);
    std::vector<int> const& getActiveChains() const { return mActive; }
    ChainSelection const& getSelection() const { return mSelection; }

    // Audio thread.
    void processf(engine::Context const* context);

private:
    void deliver(engine::NoteEvent const& event);
    void appendTo(int chain, engine::NoteEvent const& event);
    void processProgramChanges(engine::Context const* context);

    ChainSelection mSelection;
    std::vector<int> mActive;
    IndexedValueAtomNode* mIndexNode = nullptr;
    engine::EventOutport const* mIndexSource = nullptr;
};

} // namespace mvr::core
