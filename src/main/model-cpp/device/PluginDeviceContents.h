// The contents of a plug-in device: it names the plug-in to run (its standard and its device id in the
// form plug-in hosting lists the plug-ins of a file) and asks a host proxy to load it. Starts without a
// plug-in: no instance, no request, no proxy. Object-manager thread only.
#pragma once

#include "model-gen/mavro_core/PluginDeviceContentsBase.h"
#include "src/main/model-cpp/device/PluginHostProxy.h"

namespace mvr::core {

class PluginDeviceContents : public PluginDeviceContentsBase {
public:
    static constexpr char const* NO_HOST_PROXY = "Host provider did not create a plugin host proxy";

    PluginDeviceContents() = default;
    ~PluginDeviceContents() override;

    // Asks the provider's proxy for the plug-in at location; without a proxy the load fails with
    // NO_HOST_PROXY. Answers whether a request went out.
    bool askEngineToLoadPlugin(PluginDeviceHostProxyProvider* provider, base::core::String const& location);

    int32_t getInstanceId() const { return mInstanceId; }
    int32_t getRequestId() const { return mRequestId; }
    PluginHostProxy* getHostProxy() const { return mHostProxy; }
    // The reason of the last failed load; empty when none failed.
    base::core::String const& getLoadFailure() const { return mLoadFailure; }

    virtual PluginApiType getPluginApiType() const = 0;
    virtual base::core::String getDeviceIdAsString() const = 0;

private:
    int32_t mInstanceId = -1;
    int32_t mRequestId = -1;
    PluginDeviceHostProxyProvider* mHostProxyProvider = nullptr;
    PluginHostProxy* mHostProxy = nullptr;
    base::core::String mLoadFailure;
};

} // namespace mvr::core
