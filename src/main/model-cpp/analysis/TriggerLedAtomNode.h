// The node of a trigger LED: lit for a tenth of a second after the last trigger event on its inport 0
// (counted in samples from that event, whatever the atom's "hold_milliseconds"); the int32 at 0 of its
// record is 1 while lit, else 0, written when the state changes; when it stops, 0. Built on the
// object-manager thread; audio thread afterwards.
#pragma once

#include "src/main/model-cpp/analysis/EventAnalysisAtomNode.h"

#include <cstdint>

namespace engine {
class Context;
} // namespace engine

namespace mvr::core {

class alignas(64) TriggerLedAtomNode final : public EventAnalysisAtomNode {
public:
    static constexpr engine::PortType TRIGGER_EVENTS = 8;
    static constexpr uint64_t RECORD_BYTES = 4;
    static constexpr double HOLD_SECONDS = 0.1;

    explicit TriggerLedAtomNode(EngineObject const* atom) : EventAnalysisAtomNode(atom, TRIGGER_EVENTS) {}

    engine::ProcessableAndProcessFunc chooseProcessFunc(engine::ProcessableOptions* options) override;
    void stopProcessing() override;
    bool isLit() const { return mLit; }
    float getCountdown() const { return mCountdown; }

    // Audio thread.
    void processf(engine::Context const* context);

private:
    void write(bool lit);

    float mCountdown = 0.0f;
    bool mLit = false;
};

} // namespace mvr::core
