// The node of a polyphonic voice atom: monophonic inputs, one processor (a polyphony expander) whose
// per-voice outports feed the voices of the module. It never runs inside a voice-parallel section.
// Built on the object-manager thread; audio thread afterwards.
#pragma once

#include "src/main/model-cpp/component/AbstractAtomNode.h"

namespace engine {
class PolyphonicExpanderProcessor;
} // namespace engine

namespace mvr::common_atoms {

class PolyphonicVoiceAtomNode : public mvr::core::AbstractAtomNode {
public:
    explicit PolyphonicVoiceAtomNode(mvr::core::Atom const* atom) : AbstractAtomNode(atom) {}

    bool areInputsPolyphonic() const override { return false; }
    bool areOutputsPolyphonic() const override { return true; }
    bool canProcessVoicesInParallel() override { return false; }
    // The expander's outport of that port and voice; beyond its outports: std::out_of_range. Null before
    // the node has its processor.
    engine::Outport* getVoiceOutport(unsigned int port, unsigned int voice) override;
    engine::PolyphonicExpanderProcessor* getExpander() const;
};

} // namespace mvr::common_atoms
