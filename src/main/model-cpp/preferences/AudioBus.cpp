#include "src/main/model-cpp/preferences/AudioBus.h"

#include "model-gen/mavro_preferences/PreferencesAudioBusType.h"
#include "src/main/model-cpp/preferences/AudioIoDevice.h"

namespace mvr::preferences {

void AudioBus::doSetName(base::core::String const& name) {
    AudioBusBase::doSetName(name);
    if (auto* device = dynamic_cast<AudioIoDevice*>(getParent()))
        device->audioBusRenamed(this);
}

uint64_t AudioBus::getChannelCount() const {
    return getBusType() == PreferencesAudioBusType::STEREO ? 2 : 1;
}

int32_t AudioBus::getDeviceChannel(uint64_t busChannel) const {
    std::vector<unsigned char> const& mapping = getChannelMapping();
    if (busChannel >= getChannelCount() || busChannel >= mapping.size())
        return -1;
    return mapping[busChannel];
}

} // namespace mvr::preferences
