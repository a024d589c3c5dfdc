// The engine side of an absolute hardware control (knob, fader): its value and whether it takes over at
// once. A new value goes to every mapping in order and is reported (message 4) when asked to; the same
// value again does nothing. Built on the object-manager thread; audio thread afterwards.
#pragma once

#include "src/main/model-cpp/hardware/ContinuousHardwareControlNode.h"

namespace mvr::core {

class alignas(64) AbsoluteHardwareControlNode final : public ContinuousHardwareControlNode {
public:
    static constexpr unsigned int SET_VALUE = 4; // both ways: double

    AbsoluteHardwareControlNode(EngineObject const* control, double value, bool takeOverImmediately)
        : ContinuousHardwareControlNode(control), mValue(value), mTakeOverImmediately(takeOverImmediately) {}

    void setValue(double value, bool report);
    double getValue() const { return mValue; }
    void onMessage(unsigned int message, engine::Arguments const* arguments) override;

private:
    double mValue;
    bool const mTakeOverImmediately;
};

} // namespace mvr::core
