// The hand-written half of every device: the changes of its outputs reach its node as messages 3 (has
// audio output) and 4 (has note output). Object-manager thread only.
#pragma once

#include "model-gen/mavro_core/DeviceBase.h"

namespace mvr::core {

class Device : public DeviceBase {
public:
    Device() = default;
    ~Device() override;

    void doSetHasNoteOutput(bool hasNoteOutput) override;
    void doSetHasAudioOutput(bool hasAudioOutput) override;
};

} // namespace mvr::core
