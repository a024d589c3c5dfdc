// A relative control of a hardware controller: its movements are amounts added to what it controls. A
// movement that the engine makes itself (MIDI mapped straight to the control) comes back from the node
// as message 7 and goes to the application through the document's request buffer, which sums it with
// the control's other pending movements in the same direction. Object-manager thread only.
#pragma once

#include "model-gen/mavro_core/RelativeHardwareControlBase.h"

namespace mvr::core {

class HardwareController;
class MavroDocumentRequestBuffer;

class RelativeHardwareControl : public RelativeHardwareControlBase {
public:
    // Node to model: the engine moved the control (double: the amount, already scaled by the sensitivity).
    static constexpr unsigned int ADJUSTED_FROM_ENGINE = 7;

    RelativeHardwareControl() = default;
    ~RelativeHardwareControl() override = default;

    // Message 7 goes into the document's request buffer (dropped when there is none); other messages are
    // the base's.
    void onMessage(unsigned int message, engine::Arguments const* arguments) override;
    // The application's movement goes to the node (message 6), as do the sensitivity (4) and the step
    // size (5).
    void adjustedFromApplication(double relativeAmount) override;
    void doSetSensitivity(double sensitivity) override;
    void doSetStepSize(double stepSize) override;
    EngineObjectNode* doCreateNode() override;

    // The kept request buffer, else the controller's (asked for and kept); null when there is none.
    MavroDocumentRequestBuffer* getRequestBuffer();
    void forgetRequestBuffer() { mRequestBuffer = nullptr; }
    HardwareController* getController() const;

private:
    MavroDocumentRequestBuffer* mRequestBuffer = nullptr;
};

} // namespace mvr::core
