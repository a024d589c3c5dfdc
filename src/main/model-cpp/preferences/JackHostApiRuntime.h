// What the JACK host API needs from the engine's runtime: its client, the ports of the other clients,
// and the running JACK device's transport-master state. The runtime implements it; the host API only
// decides when to call what.
#pragma once

#include "base/core/String.h"

#include <vector>

namespace mvr::preferences {

class JackHostApiRuntime {
public:
    virtual ~JackHostApiRuntime() = default;

    // Opens the JACK client; throws base::core::IOException with the text for the user.
    virtual void openClient() = 0;
    virtual bool hasOpenClient() const = 0;
    // Full port names ("client:port") as JACK lists them.
    virtual std::vector<base::core::String> getOutputPortNames() const = 0;
    virtual std::vector<base::core::String> getInputPortNames() const = 0;

    virtual bool hasJackDevice() const = 0;
    virtual bool isJackDeviceRunning() const = 0;
    // Input connections first, then output connections.
    virtual void reapplyJackDeviceConnections() = 0;
    virtual bool isJackDeviceTransportMaster() const = 0;
    virtual void setJackDeviceTransportMaster(bool master) = 0;
    // jack_set_timebase_callback with conditional 0: its result, non-zero on failure.
    virtual int registerTimebaseMaster() = 0;
    virtual void releaseTimebaseMaster() = 0;
};

} // namespace mvr::preferences
