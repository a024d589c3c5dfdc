// The node of an atom whose one processor (a polyphony reducer) takes every voice's input and gives one
// output: the voice sum and the voice combiner. Its inputs are polyphonic, its output is not; the
// processor learns its node when its inputs are connected. Built on the object-manager thread; audio
// thread afterwards.
#pragma once

#include "src/main/model-cpp/component/AbstractAtomNode.h"

namespace mvr::common_atoms {

class AudioVoiceMixProcessor;

class VoiceReducerAtomNode : public mvr::core::AbstractAtomNode {
public:
    explicit VoiceReducerAtomNode(mvr::core::Atom const* atom) : AbstractAtomNode(atom) {}

    bool areInputsPolyphonic() const override { return true; }
    bool areOutputsPolyphonic() const override { return false; }
    bool canProcessVoicesInParallel() override { return false; }
    // Inport port of the voice (port x voices + voice of the processor); ready when an outport is given.
    void connectVoiceInport(unsigned int port, unsigned int voice, engine::Outport const* outport) override;
    // The same for every voice of the node.
    void connectInport(unsigned int port, engine::Outport const* outport) override;
    void onAddProcessor(engine::Processor* processor) override;
    AudioVoiceMixProcessor* getMixProcessor() const;

private:
    void connectOne(unsigned int port, unsigned int voice, engine::Outport const* outport);
};

class AudioVoiceSumAtomNode final : public VoiceReducerAtomNode {
public:
    using VoiceReducerAtomNode::VoiceReducerAtomNode;
};

class AudioVoiceCombinerAtomNode final : public VoiceReducerAtomNode {
public:
    using VoiceReducerAtomNode::VoiceReducerAtomNode;
};

} // namespace mvr::common_atoms
