// Base of the analysis nodes that read one note stream on their inport 0 (note LED, note observer): they
// run while the application watches their readout and a stream is connected.
// Built on the object-manager thread; audio thread afterwards.
#pragma once

#include "src/main/model-cpp/analysis/SharedMemoryAnalysisAtomNode.h"

namespace engine {
class EventOutport;
} // namespace engine

namespace mvr::core {

class NoteAnalysisAtomNode : public SharedMemoryAnalysisAtomNode {
public:
    static constexpr engine::PortType NOTES = 12;

    using SharedMemoryAnalysisAtomNode::SharedMemoryAnalysisAtomNode;

    engine::PortType getInPortType(unsigned int /*port*/) const override { return NOTES; }
    // Inport 0 only; null disconnects. The node chooses again.
    void connectInport(unsigned int index, engine::Outport const* outport) override;
    engine::EventOutport const* getInput() const { return mInput; }

protected:
    bool canRun() const { return isUpdatedByEngine() && mInput != nullptr; }
    engine::EventOutport const* input() const { return mInput; }

private:
    engine::EventOutport const* mInput = nullptr;
};

} // namespace mvr::core
