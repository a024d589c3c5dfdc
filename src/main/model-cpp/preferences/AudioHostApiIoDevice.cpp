#include "src/main/model-cpp/preferences/AudioHostApiIoDevice.h"

#include "src/main/model-cpp/transport/Transport.h"
#include "src/main/model-cpp/transport/TransportNode.h"

namespace mvr::preferences {

void AudioHostApiIoDevice::requestTransportStart(mvr::core::Transport* transport) {
    if (transport != nullptr)
        transport->transportStarting();
}

void AudioHostApiIoDevice::requestTransportStop(mvr::core::TransportNode* transportNode) {
    if (transportNode != nullptr)
        transportNode->transportStopped();
}

void AudioHostApiIoDevice::transportReadyToStart(mvr::core::TransportNode* transportNode) {
    // transportStarted covers the wait for a Link start once the transport follows Link.
    if (transportNode != nullptr)
        transportNode->transportStarted();
}

} // namespace mvr::preferences
