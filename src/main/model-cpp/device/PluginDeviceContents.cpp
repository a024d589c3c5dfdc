#include "src/main/model-cpp/device/PluginDeviceContents.h"

namespace mvr::core {

PluginDeviceContents::~PluginDeviceContents() = default;

bool PluginDeviceContents::askEngineToLoadPlugin(PluginDeviceHostProxyProvider* provider,
                                                 base::core::String const& location) {
    mHostProxyProvider = provider;
    mHostProxy = provider ? provider->getHostProxy() : nullptr;
    if (mHostProxy == nullptr) {
        mLoadFailure = base::core::String(NO_HOST_PROXY);
        return false;
    }
    mLoadFailure = base::core::String();
    mRequestId = mHostProxy->createPluginInstance(getPluginApiType(), location, getDeviceIdAsString());
    return true;
}

} // namespace mvr::core
