// The node of the polyphonic note voice atom: besides the expander it holds the glide-time parameter's
// node (built inside this node and run by the processor before the voices), the shared-memory readout
// of the voices in use, and feeds each voice's stack position to the voice-stack-spread atom's node.
// Built on the object-manager thread; audio thread afterwards.
#pragma once

#include "src/main/model-cpp/atoms/values/DecimalValueAtomNode.h"
#include "src/main/model-cpp/atoms/voice/PolyphonicVoiceAtomNode.h"

#include <optional>

namespace mvr::core {
class EngineSharedMemoryHelperNode;
} // namespace mvr::core

namespace mvr::common_atoms {

class PolyphonicNoteVoiceAtom;

class alignas(64) PolyphonicNoteVoiceNode : public PolyphonicVoiceAtomNode {
public:
    // The expander's per-voice stack position, which feeds the stack-spread atom.
    static constexpr unsigned int STACK_INDEX_OUTPORT = 10;

    explicit PolyphonicNoteVoiceNode(PolyphonicNoteVoiceAtom* atom);
    ~PolyphonicNoteVoiceNode() override;

    void afterInit() override;
    void connectInport(unsigned int port, engine::Outport const* outport) override;
    void onAddProcessor(engine::Processor* processor) override;

    mvr::core::DecimalValueAtomNode* getGlideTimeNode() { return mGlideTime ? &*mGlideTime : nullptr; }
    mvr::core::EngineSharedMemoryHelperNode* getSharedMemoryHelperNode() const { return mHelper.get(); }
    mvr::core::EngineObjectNode* getVoiceStackSpreadNode() const { return mStackSpread; }

private:
    std::optional<mvr::core::DecimalValueAtomNode> mGlideTime;
    // The atom's helper's node (EngineSharedMemoryHelperNode::holdNodeOf).
    mvr::core::HeldPartNode<mvr::core::EngineSharedMemoryHelperNode> mHelper;
    // The stack-spread atom's own node (its atom keeps and retires it).
    mvr::core::EngineObjectNode* mStackSpread = nullptr;
};

} // namespace mvr::common_atoms
