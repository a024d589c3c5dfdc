// The engine side of a hardware control: its touch state, driven by the engine's MIDI input mappings on
// the audio thread (beginTouch, endTouch) or by the application's touch (messages 2 and 3), and reported
// to the model object (messages 0 and 1) when asked to. Built on the object-manager thread; audio thread
// afterwards.
#pragma once

#include "src/main/model-cpp/component/EngineObjectNode.h"

namespace mvr::core {

class alignas(64) HardwareControlNode : public EngineObjectNode {
public:
    // Model to node.
    static constexpr unsigned int BEGIN_TOUCH_FROM_APPLICATION = 2;
    static constexpr unsigned int END_TOUCH_FROM_APPLICATION = 3;
    // Node to model.
    static constexpr unsigned int BEGAN_TOUCH = 0;
    static constexpr unsigned int ENDED_TOUCH = 1;

    explicit HardwareControlNode(EngineObject const* control) : EngineObjectNode(control) {}

    void beginTouch(bool report);
    void endTouch(bool report);
    bool isTouched() const { return mTouched; }
    void onMessage(unsigned int message, engine::Arguments const* arguments) override;

protected:
    virtual void onBeginTouch() {}
    virtual void onEndTouch() {}

private:
    bool mTouched = false;
};

} // namespace mvr::core
