// The node of an instrument selector: a chain gets started when it receives a note or is selected while
// input is present, and a deselected chain keeps running, added into the mix, until its process function
// goes away (its notes and sound have ended). Chains' audio input is the silent port. Audio thread once
// built.
#pragma once

#include "src/main/model-cpp/device/ChainSelectorNode.h"

namespace mvr::core {

class alignas(64) InstrumentSelectorNode : public ChainSelectorNode {
public:
    using ChainSelectorNode::ChainSelectorNode;

    void onAddChain(size_t index) override;
    engine::ProcessableAndProcessFunc chooseProcessFunc(engine::ProcessableOptions* options) override;

    using ChainSelectorNode::ensureChainIsProcessing;
    std::vector<int> const& getActiveChains() const { return mRunning; }

    // Audio thread.
    void processf(engine::Context const* context);

protected:
    void onSelectedWithInput(int chain) override { ensureChainIsProcessing(chain); }
    void deliverTo(int chain, engine::NoteEvent const& event) override;
};

} // namespace mvr::core
