// Base of the analysis nodes that read one event stream on their inport 0 (integer and boolean observers,
// trigger LED; the note LED and note observer through their note base): they run while the application
// watches their readout and a stream is connected. Built on the object-manager thread; audio thread
// afterwards (getInPortType: any thread, it reads what the constructor fixed).
#pragma once

#include "src/main/model-cpp/analysis/SharedMemoryAnalysisAtomNode.h"

namespace engine {
class EventOutport;
} // namespace engine

namespace mvr::core {

class EventAnalysisAtomNode : public SharedMemoryAnalysisAtomNode {
public:
    EventAnalysisAtomNode(EngineObject const* atom, engine::PortType inputType)
        : SharedMemoryAnalysisAtomNode(atom), mInputType(inputType) {}

    unsigned int getNumInPorts() const override { return 1; }
    engine::PortType getInPortType(unsigned int /*port*/) const override { return mInputType; }
    // Inport 0 only; null disconnects. The node chooses again.
    void connectInport(unsigned int index, engine::Outport const* outport) override;
    engine::EventOutport const* getInput() const { return mInput; }

protected:
    bool canRun() const { return isUpdatedByEngine() && mInput != nullptr; }
    engine::EventOutport const* input() const { return mInput; }

private:
    engine::PortType const mInputType;
    engine::EventOutport const* mInput = nullptr;
};

} // namespace mvr::core
