#pragma once

#include "model-gen/mavro_preferences/AudioBusBase.h"

#include <cstdint>
#include <vector>

namespace mvr::preferences {

class AudioBus : public AudioBusBase {
public:
    AudioBus() = default;
    ~AudioBus() override = default;

    // Stores the name, then tells the device that holds the bus, also when the name did not change.
    void doSetName(base::core::String const& name) override;
    // Asks the application for the new mapping with a request of its own (never coalesced) and leaves
    // the stored mapping alone: it changes when the application's answer arrives.
    void setChannelMapping(std::vector<unsigned char> const& channelMapping) override;

    // One for "mono", two for "stereo".
    uint64_t getChannelCount() const;
    // The mapping comes from the application unchecked: a bus whose mapping is shorter than its channel
    // count has no usable channels, so the device gives it no ports.
    bool hasCompleteChannelMapping() const { return getChannelMapping().size() >= getChannelCount(); }
    // The device channel of one bus channel, or -1 when the mapping has no entry for it.
    int32_t getDeviceChannel(uint64_t busChannel) const;
};

} // namespace mvr::preferences
