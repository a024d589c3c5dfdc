// A component that carries a channel count ("channel_count"). Object-manager thread only.
#pragma once

#include "model-gen/mavro_core/ComponentWithChannelCountBase.h"

namespace mvr::core {

class ComponentWithChannelCount : public ComponentWithChannelCountBase {
public:
    ComponentWithChannelCount() = default;
    ~ComponentWithChannelCount() override;

    // Channels by the count's ordinal: "parent" 2, "scalar" 1, "mono" 1, "stereo" 2, "quad" 4,
    // "surround_5_1" 0, "octa" 8; any other 0.
    int getNumChannels() const;
    static int numChannelsForOrdinal(int32_t ordinal);
};

} // namespace mvr::core
