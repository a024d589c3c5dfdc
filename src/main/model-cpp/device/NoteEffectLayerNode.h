// The node of a note-effect layer: every chain gets the layer's whole note input and runs; their note
// outputs are merged frame by frame into the layer's note output (outport 1), chains in order within a
// frame. The mix output (outport 0) stays silent: note-effect chains make no audio here. Without chains
// the note input passes through. Audio thread once built.
#pragma once

#include "src/main/model-cpp/device/MultiNestedDeviceChainContainerNode.h"

#include <array>
#include <memory>

namespace mvr::core {

class alignas(64) NoteEffectLayerNode : public MultiNestedDeviceChainContainerNode {
public:
    static constexpr size_t MAX_CHAINS = 1024;

    using MultiNestedDeviceChainContainerNode::MultiNestedDeviceChainContainerNode;

    void init() override;
    engine::Outport* getOutport(unsigned int index) override;
    engine::ProcessableAndProcessFunc chooseProcessFunc(engine::ProcessableOptions* options) override;
    // Audio thread.
    void processf(engine::Context const* context);

private:
    std::unique_ptr<engine::EventOutport> mNotesOut;
    std::array<engine::EventBufferBase const*, MAX_CHAINS> mCollected{};
};

} // namespace mvr::core
