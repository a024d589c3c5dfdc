// The node of a note-effect layer: every chain gets the layer's whole note input and runs; their note
// outputs are merged frame by frame into the layer's note output (outport 1), chains in order within a
// frame. The mix output (outport 0) stays silent: note-effect chains make no audio here. Without chains
// the note input passes through. Audio thread once built.
#pragma once

#include "src/main/model-cpp/device/ChainNoteOutput.h"
#include "src/main/model-cpp/device/MultiNestedDeviceChainContainerNode.h"

namespace mvr::core {

class alignas(64) NoteEffectLayerNode : public MultiNestedDeviceChainContainerNode {
public:
    using MultiNestedDeviceChainContainerNode::MultiNestedDeviceChainContainerNode;

    void init() override;
    engine::Outport* getOutport(unsigned int index) override;
    engine::ProcessableAndProcessFunc chooseProcessFunc(engine::ProcessableOptions* options) override;
    // Audio thread.
    void processf(engine::Context const* context);

private:
    ChainNoteOutput mNotesOut;
};

} // namespace mvr::core
