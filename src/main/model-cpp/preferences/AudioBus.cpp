/*
 * Passes renames up to the device that owns the bus, sends mapping changes to the application as
 * requests, and translates bus channels to device channels from the stored mapping.
 */
#include "src/main/model-cpp/preferences/AudioBus.h"

#include "model-gen/mavro_preferences/AudioBusClass.h"
#include "model-gen/mavro_preferences/PreferencesAudioBusType.h"
#include "pindra/client/Client.h"
#include "src/main/model-cpp/preferences/AudioIoDevice.h"

namespace mvr::preferences {

void AudioBus::doSetName(base::core::String const& name) {
    AudioBusBase::doSetName(name);
    // The parent can be null or of another type; the cast then gives null and only the name is
    // stored.
    if (auto* device = dynamic_cast<AudioIoDevice*>(getParent()))
        device->audioBusRenamed(this);
}

void AudioBus::setChannelMapping(std::vector<unsigned char> const& channelMapping) {
    // A byte-array change always travels as a request of its own, in order.
    if (pindra::client::Client* client = pindra::client::Client::get(this))
        client->sendAsyncAttributeValueChangeRequest(
            this, AudioBusClass::getInstance()->getChannelMappingAttributeDefinition(), channelMapping);
}

uint64_t AudioBus::getChannelCount() const {
    return getBusType() == PreferencesAudioBusType::STEREO ? 2 : 1;
}

int32_t AudioBus::getDeviceChannel(uint64_t busChannel) const {
    std::vector<unsigned char> const& mapping = getChannelMapping();
    // Both limits count: a mono bus with mapping {4, 5} gives 4 for channel 0 and -1 for channel
    // 1.
    if (busChannel >= getChannelCount() || busChannel >= mapping.size())
        return -1;
    return mapping[busChannel];
}

} // namespace mvr::preferences
