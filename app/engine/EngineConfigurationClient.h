// The client of the engine-configuration service: one per process in normal mode, alive for the whole
// process. Its login delivers the "engine_configuration" tree; the configuration then drives the audio
// device and the document connections. Losing the connection ends the process with status 0, a refused
// login with status 1.
#pragma once

#include "base/core/String.h"
#include "pindra/client/Client.h"

#include <cstdint>

namespace pindra::core {
class EventDrivenThread;
}

namespace mvr::engine_configuration {

class EngineConfigurationClient : public pindra::client::Client {
public:
    // The two texts of the service handshake by name.
    static constexpr char const* SERVICE_NAME = "pindra/mavro_engine_configuration.engine_configuration";
    static constexpr char const* SERVICE_ROOT = "engine_configuration";

    // Connects (socket, handshake by name, connection kind); threads not started. Passes on the
    // IOException of the socket or of a refused handshake.
    static base::core::SmartPtr<EngineConfigurationClient> create(base::core::String const& host, int port,
                                                                  pindra::core::Model* model,
                                                                  pindra::core::EventDrivenThread* thread);

    ~EngineConfigurationClient() override;

    base::core::String const& getServer() const noexcept { return mServer; }
    int getPort() const noexcept { return mPort; }
    pindra::core::EventDrivenThread* getObjectManagerThread() const noexcept { return mThread; }

    bool shouldUseNamedSemaphoreForResponseQueueCapacity() override;
    // "Failed to log into engine configuration: " and the message on standard error; exits with status 1.
    void loginFailed(base::core::Exception const& exception) override;
    // The configuration's init on the root: settings, then the device and document it names.
    void init() override;
    // Tears the engine down and exits with status 0.
    void connectionBroken(base::core::Exception const& exception) override;
    base::core::SmartPtr<pindra::core::ObjectManager> createObjectManager(pindra::core::ModelObject* root,
                                                                          pindra::client::ClientUser* user) override;

private:
    EngineConfigurationClient(pindra::protocol::ServerConnection* connection, pindra::core::Model* model);

    base::core::String mServer;
    int mPort = 0;
    pindra::core::EventDrivenThread* mThread = nullptr;
};

// Ends the process at once with the status, after flushing the standard streams. The client threads that
// end the process cannot run the static destructors under the feet of the other threads.
[[noreturn]] void exitEngineProcess(int status);

} // namespace mvr::engine_configuration
