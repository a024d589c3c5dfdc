// What the JACK host API needs from the engine's runtime: its client, the ports of the other clients,
// and the running JACK device's transport-master state. The runtime implements it (JackRuntime); the host
// API only decides when to call what.
#pragma once

#include "base/core/Object.h"
#include "base/core/String.h"
#include "src/main/model-cpp/preferences/AudioHostApiIoDevice.h"

#include <vector>

namespace mvr::preferences {

class JackAudioIoDevice;

class JackHostApiRuntime {
public:
    virtual ~JackHostApiRuntime() = default;

    // Opens the JACK client unless one is open; throws base::core::IOException with the text for the user.
    virtual void openClient() = 0;
    virtual bool hasOpenClient() const = 0;
    // Closes the open client, if any.
    virtual void closeClient() {}
    // The name the server gave the open client, which is the requested one unless that was taken.
    virtual base::core::String getClientName() const { return base::core::String("Quenda Studio"); }
    // Full port names ("client:port") as JACK lists them.
    virtual std::vector<base::core::String> getOutputPortNames() const = 0;
    virtual std::vector<base::core::String> getInputPortNames() const = 0;

    // A new, closed device for the model device; null when the runtime makes none.
    virtual base::core::SmartPtr<AudioHostApiIoDevice> createDevice(JackAudioIoDevice* /*modelDevice*/,
                                                                    bool /*transportMaster*/) {
        return nullptr;
    }
    virtual bool hasJackDevice() const = 0;
    virtual bool isJackDeviceRunning() const = 0;
    // Input connections first, then output connections.
    virtual void reapplyJackDeviceConnections() = 0;
    virtual bool isJackDeviceTransportMaster() const = 0;
    virtual void setJackDeviceTransportMaster(bool master) = 0;
    // jack_set_timebase_callback with conditional 0: its result, non-zero on failure.
    virtual int registerTimebaseMaster() = 0;
    virtual void releaseTimebaseMaster() = 0;
    // The server shut the client down: the device stops and forgets it, and so does the runtime.
    virtual void forgetClientAfterShutdown() {}
};

} // namespace mvr::preferences
