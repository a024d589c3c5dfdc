// The node of instrument and effect layers: runs every chain and sums their audio, routing each note to
// the chains whose note channel filter takes it (on their override channel). Audio thread once built.
#pragma once

#include "src/main/model-cpp/device/MultiNestedDeviceChainContainerNode.h"

#include <bitset>

namespace mvr::core {

class alignas(64) ParallelNestedDeviceChainContainerNode : public MultiNestedDeviceChainContainerNode {
public:
    // The bookkeeping of which chains were fed holds this many chains.
    static constexpr size_t MAX_CHAINS = 1024;

    using MultiNestedDeviceChainContainerNode::MultiNestedDeviceChainContainerNode;

    engine::ProcessableAndProcessFunc chooseProcessFunc(engine::ProcessableOptions* options) override;
    // Audio thread.
    void processf(engine::Context const* context);
    // Routes the block's notes to the chains; every chain learns the block's input relevance.
    void processNotes(engine::Context const* context);

private:
    std::bitset<MAX_CHAINS> mFed;
};

} // namespace mvr::core
