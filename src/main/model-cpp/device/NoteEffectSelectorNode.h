// The node of a note-effect selector: every chain runs every block; the selected one gets the notes (note-
// offs and sustain releases following their chain), and the chains' note outputs are merged frame by frame
// into the selector's note output (outport 1). Without chains the notes pass through. Audio thread once
// built.
#pragma once

#include "src/main/model-cpp/device/ChainNoteOutput.h"
#include "src/main/model-cpp/device/ChainSelectorNode.h"

namespace mvr::core {

class alignas(64) NoteEffectSelectorNode : public ChainSelectorNode {
public:
    using ChainSelectorNode::ChainSelectorNode;

    void init() override;
    engine::Outport* getOutport(unsigned int index) override;
    engine::ProcessableAndProcessFunc chooseProcessFunc(engine::ProcessableOptions* options) override;

    // Audio thread.
    void processf(engine::Context const* context);

private:
    ChainNoteOutput mNotesOut;
};

} // namespace mvr::core
