// Base of the analysis nodes that read one note stream on their inport 0 (note LED, note observer): they
// run while the application watches their readout and a stream is connected.
// Built on the object-manager thread; audio thread afterwards.
#pragma once

#include "src/main/model-cpp/analysis/EventAnalysisAtomNode.h"

namespace mvr::core {

class NoteAnalysisAtomNode : public EventAnalysisAtomNode {
public:
    static constexpr engine::PortType NOTES = 12;

    explicit NoteAnalysisAtomNode(EngineObject const* atom) : EventAnalysisAtomNode(atom, NOTES) {}
};

} // namespace mvr::core
