// The node of a boolean observer: when a chunk brings boolean events on its inport 0, writes the first
// one's value as one byte at 0 of its record (1 or 0); when it stops, 0. Built on the object-manager
// thread; audio thread afterwards.
#pragma once

#include "src/main/model-cpp/analysis/EventAnalysisAtomNode.h"

#include <cstdint>

namespace engine {
class Context;
} // namespace engine

namespace mvr::core {

class alignas(64) BooleanObserverAtomNode final : public EventAnalysisAtomNode {
public:
    static constexpr engine::PortType BOOLEAN_EVENTS = 25;
    static constexpr uint64_t RECORD_BYTES = 1;

    explicit BooleanObserverAtomNode(EngineObject const* atom) : EventAnalysisAtomNode(atom, BOOLEAN_EVENTS) {}

    engine::ProcessableAndProcessFunc chooseProcessFunc(engine::ProcessableOptions* options) override;
    void stopProcessing() override;

    // Audio thread.
    void processf(engine::Context const* context);

private:
    void write(bool value);
};

} // namespace mvr::core
