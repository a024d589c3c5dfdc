// Every audio destination: its channel count follows "audio_bus_type". Object-manager thread only.
#pragma once

#include "model-gen/mavro_core/AudioDestinationBase.h"

#include <cstdint>

namespace mvr::core {

class AudioDestination : public AudioDestinationBase {
public:
    AudioDestination() = default;
    ~AudioDestination() override = default;

    // "mono" 1, "stereo" 2; "unsupported" (or none) 0: such a bus is silent rather than fatal.
    uint32_t getChannelCount() const;
};

} // namespace mvr::core
