// The document's batch of relative hardware-control movements made by the engine, on their way to the
// application. Movements of one control in one direction are summed into one pending adjustment; a change
// of direction starts a new one, so the application sees the movements in their order. The client asks
// for them (sendChanges) just before it empties its reduction buffer, and they leave as one
// "adjusted_from_engine" invocation per pending adjustment, oldest first.
//
// Created by the document on first use and registered with the document's client; the document removes it
// from the client when it goes. Object-manager thread only (the movements arrive there as node messages),
// so there is no lock.
#pragma once

#include "pindra/client/CustomBuffer.h"

#include <vector>

namespace mvr::core {

class HardwareController;
class RelativeHardwareControl;

class MavroDocumentRequestBuffer : public pindra::client::CustomBuffer {
public:
    struct Adjustment {
        // Not counted: the document drops a controller's adjustments before the controller leaves it.
        RelativeHardwareControl* control;
        double amount;
    };

    explicit MavroDocumentRequestBuffer(pindra::client::Client* client) noexcept : CustomBuffer(client) {}
    ~MavroDocumentRequestBuffer() override = default;

    // Merges the amount into the newest pending adjustment of the control when that has the same
    // direction, else appends a new one. Zero and NaN move nothing and are ignored.
    void addRelativeHardwareControlAdjustment(RelativeHardwareControl* control, double amount);
    // Drops the pending adjustments of the controller's controls; the others keep their order.
    void removeEventsForController(HardwareController const* controller);
    // One "adjusted_from_engine" per pending adjustment, oldest first; then nothing is pending.
    void sendChanges() override;

    std::vector<Adjustment> const& getPendingAdjustments() const noexcept { return mAdjustments; }

private:
    std::vector<Adjustment> mAdjustments;
};

} // namespace mvr::core
