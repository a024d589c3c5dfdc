#include "src/main/model-cpp/port/SignalPort.h"

namespace mvr::core {

SignalPort::~SignalPort() = default;

engine::PortType SignalPort::getEnginePort() const {
    // By the channel count's id: "parent" stereo, "scalar" and "mono" mono, "stereo", "quad", no port for
    // "surround_5_1", "octa" eight channels.
    static constexpr engine::PortType byChannelCount[] = {1, 0, 0, 1, 2, NO_ENGINE_PORT, 3};
    ChannelCount const* count = getChannelCount();
    int32_t const id = count ? count->get() : 0;
    return id >= 0 && id < 7 ? byChannelCount[id] : NO_ENGINE_PORT;
}

} // namespace mvr::core
