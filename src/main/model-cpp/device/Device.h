// The hand-written half of every device: its contents' node and the changes of its contents' delay, its
// effective activity and its outputs reach its node as messages 0 to 4. Object-manager thread only.
#pragma once

#include "model-gen/mavro_core/DeviceBase.h"

namespace mvr::core {

class Device : public DeviceBase {
public:
    Device() = default;
    ~Device() override;

    // Stores and re-parents; new contents get their node when they have none, and the device's node learns
    // of it (message 0 with the contents' node, null when the device has no contents any more).
    void doSetDeviceContents(Component* deviceContents) override;
    void doSetDeviceContentsDelay(int32_t deviceContentsDelay) override;
    void doSetEffectiveActive(bool effectiveActive) override;
    void doSetHasNoteOutput(bool hasNoteOutput) override;
    void doSetHasAudioOutput(bool hasAudioOutput) override;
};

} // namespace mvr::core
