// The node of an integer observer: writes the int32 at 0 of its record every chunk, from the event
// stream on its inport 0: of a discrete-parameter port the first record of the chunk (the value in
// force), of any other event port the last event of the chunk, 0 when the chunk has none. Without a
// process function, and when it stops, it writes 0. Built on the object-manager thread; audio thread
// afterwards.
#pragma once

#include "src/main/model-cpp/analysis/EventAnalysisAtomNode.h"

#include <cstdint>

namespace engine {
class Context;
} // namespace engine

namespace mvr::core {

class alignas(64) IntObserverAtomNode final : public EventAnalysisAtomNode {
public:
    static constexpr engine::PortType INTEGER_EVENTS = 24;
    static constexpr uint64_t RECORD_BYTES = 4;

    explicit IntObserverAtomNode(EngineObject const* atom) : EventAnalysisAtomNode(atom, INTEGER_EVENTS) {}

    engine::ProcessableAndProcessFunc chooseProcessFunc(engine::ProcessableOptions* options) override;
    void stopProcessing() override;

    // Audio thread.
    void processf(engine::Context const* context);

private:
    void write(int32_t value);
};

} // namespace mvr::core
