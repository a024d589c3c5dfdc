// The client of one open document. After its login it replaces the process's shared-memory client with
// the document's, builds the document's object manager and, on the "Object Manager" thread, the
// document's engine on the audio device it was created for. In render mode it runs on a dummy device of
// its own and has no engine configuration.
#pragma once

#include "base/core/String.h"
#include "pindra/client/Client.h"

#include <cstdint>
#include <memory>

namespace engine {
class IoDevice;
}

namespace pindra::core {
class EventDrivenThread;
}

namespace mvr::engine_configuration {
class EngineConfiguration;
class EngineConfigurationClient;
} // namespace mvr::engine_configuration

namespace mvr::core {

class MavroEngine;

class EngineDocumentClient : public pindra::client::Client {
public:
    // Connects to the document with that service id (socket, handshake by id, connection kind, then the
    // device's sample rate rounded half away from zero and its block size, both 32-bit), on the
    // configuration's open device. Threads not started. Passes on the IOException of the socket or of a
    // refused handshake.
    static base::core::SmartPtr<EngineDocumentClient>
    create(mvr::engine_configuration::EngineConfigurationClient* configurationClient, base::core::String const& host,
           int port, pindra::core::Model* model, int documentServiceId, pindra::core::EventDrivenThread* thread,
           mvr::engine_configuration::EngineConfiguration* configuration);

    // For offline rendering: a new dummy device, opened and processing, at the corrected rate and block
    // size; the connection carries the rate and block size the device really uses.
    static base::core::SmartPtr<EngineDocumentClient>
    createRender(base::core::String const& host, int port, pindra::core::Model* model, int documentServiceId,
                 int sampleRate, int blockSize, base::core::String const& pluginHost32,
                 base::core::String const& pluginHost64, pindra::core::EventDrivenThread* thread);

    // Stops the object manager, shuts the engine out of the idle work, stops and deletes the engine.
    ~EngineDocumentClient() override;

    MavroEngine* getEngine() const noexcept { return mEngine.get(); }
    engine::IoDevice* getDevice() const noexcept;
    int getDocumentServiceId() const noexcept { return mDocumentServiceId; }
    mvr::engine_configuration::EngineConfigurationClient* getConfigurationClient() const noexcept {
        return mConfigurationClient;
    }
    mvr::engine_configuration::EngineConfiguration* getEngineConfiguration() const noexcept { return mConfiguration; }
    pindra::core::EventDrivenThread* getObjectManagerThread() const noexcept { return mThread; }

    bool shouldUseNamedSemaphoreForResponseQueueCapacity() override;
    // "Login failed: " and the message; the engine configuration is told on its own thread.
    void loginFailed(base::core::Exception const& exception) override;
    // Builds and starts the document's engine.
    void init() override;
    // Normal mode: as the configuration connection's loss (status 0). Render mode: nothing.
    void connectionBroken(base::core::Exception const& exception) override;
    base::core::SmartPtr<pindra::core::ObjectManager> createObjectManager(pindra::core::ModelObject* root,
                                                                          pindra::client::ClientUser* user) override;

    // Writes the sample rate (rounded half away from zero) and the block size as two 32-bit integers.
    static void writeDeviceFormat(base::core::OutputStream* out, int sampleRate, int blockSize);
    static int roundSampleRate(double sampleRate);

private:
    EngineDocumentClient(mvr::engine_configuration::EngineConfigurationClient* configurationClient,
                         pindra::protocol::ServerConnection* connection, pindra::core::Model* model,
                         int documentServiceId, pindra::core::EventDrivenThread* thread, engine::IoDevice* device);

    base::core::SmartPtr<engine::IoDevice> mDevice;
    std::unique_ptr<MavroEngine> mEngine;
    pindra::core::EventDrivenThread* mThread = nullptr;
    mvr::engine_configuration::EngineConfigurationClient* mConfigurationClient = nullptr;
    mvr::engine_configuration::EngineConfiguration* mConfiguration = nullptr;
    base::core::String mPluginHost32;
    base::core::String mPluginHost64;
    int mDocumentServiceId = 0;
};

} // namespace mvr::core
