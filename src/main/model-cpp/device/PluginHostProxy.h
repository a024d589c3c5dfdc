// What a plug-in device contents asks of the side that runs its plug-ins (the engine's own plug-in host,
// or a plug-in host process): to instantiate the plug-in that the device id names inside the plug-in file
// at location. The id is data for the host's plug-in lookup; it never becomes part of a path or a command.
// A provider answers the proxy for a contents. Object-manager thread only.
#pragma once

#include "base/core/String.h"
#include "src/main/cpp/plugin/PluginHostProxyProvider.h"

#include <cstdint>

namespace mvr::core {

// 0 for VST 2, 1 for VST 3.
enum class PluginApiType : int32_t { Vst2 = 0, Vst3 = 1 };

class PluginHostProxy {
public:
    virtual ~PluginHostProxy() = default;
    // Answers the request id under which the reply arrives.
    virtual int32_t createPluginInstance(PluginApiType apiType, base::core::String const& location,
                                         base::core::String const& deviceId) = 0;
};

// A provider that hands out a host proxy for plug-in devices; null when it has none to give.
class PluginDeviceHostProxyProvider : public PluginHostProxyProvider {
public:
    virtual PluginHostProxy* getHostProxy() = 0;
};

} // namespace mvr::core
