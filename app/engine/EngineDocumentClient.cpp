/*
 * Connects to one document and runs its engine on an audio device. Both factories do the handshake
 * by service id, then send the device's sample rate and block size; create borrows the
 * configuration's open device, createRender makes its own. After login, createObjectManager sets
 * up shared memory and the object manager, and init builds the engine on top of them. Whether
 * mConfiguration and mConfigurationClient are null separates render mode from normal mode
 * throughout. The destructor takes things down in reverse: idle work, engine, device.
 */
#include "app/engine/EngineDocumentClient.h"

#include "app/engine/EngineConfigurationClient.h"
#include "app/engine/EngineDocumentObjectManager.h"
#include "app/engine/EngineServerConnection.h"
#include "app/engine/MavroEngine.h"
#include "src/main/cpp/NodeManager.h"
#include "base/core/SharedMemory.h"
#include "base/core/Socket.h"
#include "base/core/StandardStreams.h"
#include "base/core/StringBuilder.h"
#include "src/main/cpp/io/IoDevice.h"
#include "src/main/cpp/plugin/PluginManager.h"
#include "src/main/model-cpp/document/MavroDocument.h"
#include "src/main/model-cpp/engine_configuration/EngineConfiguration.h"
#include "src/main/model-cpp/preferences/dummy/DummyAudioHostApiIoDevice.h"

#include <cmath>
#include <csignal>

namespace mvr::core {

using base::core::SmartPtr;
using base::core::String;
using base::core::StringBuilder;
using mvr::engine_configuration::EngineConfiguration;
using mvr::engine_configuration::EngineConfigurationClient;

namespace {

SmartPtr<base::core::Socket> connectById(String const& host, int port, int documentServiceId) {
    SmartPtr<base::core::Socket> socket = base::core::Socket::create(host, static_cast<unsigned int>(port));
    base::core::ServiceConnection::connect(socket.get(), documentServiceId);
    return socket;
}

} // namespace

EngineDocumentClient::EngineDocumentClient(EngineConfigurationClient* configurationClient,
                                           pindra::protocol::ServerConnection* connection, pindra::core::Model* model,
                                           int documentServiceId, pindra::core::EventDrivenThread* thread,
                                           engine::IoDevice* device)
    : Client(connection, String(), String(), model),
      mDevice(device),
      mThread(thread),
      mConfigurationClient(configurationClient),
      mDocumentServiceId(documentServiceId) {}

EngineDocumentClient::~EngineDocumentClient() {
    if (pindra::core::ObjectManager* manager = getObjectManager()) {
        // shutdownEngine takes the lock that onIdle holds for its whole pass, so it waits for a
        // pass in progress, and later passes return early. Only after that can the engine be
        // deleted without idle work still using it.
        manager->requestStop();
        if (auto* documentManager = dynamic_cast<EngineDocumentObjectManager*>(manager))
            documentManager->shutdownEngine();
    }
    if (mEngine) {
        mEngine->stop();
        // The node manager is reached through the engine, so both calls must come before reset,
        // which leaves mEngine null.
        mEngine->getNodeManager()->setAudioThreadDrains(false);
        mEngine->getNodeManager()->onDestroyObjectManager();
        mEngine.reset();
    }
    // The engine was built on this device, so the reference held here is dropped only once the
    // engine is gone.
    mDevice = nullptr;
}

int EngineDocumentClient::roundSampleRate(double sampleRate) {
    // Rounds to the nearest whole rate where a plain cast would cut off the fraction: 44099.5
    // gives 44100, not 44099.
    return static_cast<int>(std::round(sampleRate));
}

void EngineDocumentClient::writeDeviceFormat(base::core::OutputStream* out, int sampleRate, int blockSize) {
    // The two values carry no tags, so their order is part of the protocol: at 48000 Hz with
    // blocks of 512, the reader gets 48000 first, then 512.
    out->writeInt32(sampleRate);
    out->writeInt32(blockSize);
}

SmartPtr<EngineDocumentClient> EngineDocumentClient::create(EngineConfigurationClient* configurationClient,
                                                            String const& host, int port, pindra::core::Model* model,
                                                            int documentServiceId,
                                                            pindra::core::EventDrivenThread* thread,
                                                            EngineConfiguration* configuration) {
    SmartPtr<base::core::Socket> socket = connectById(host, port, documentServiceId);
    SmartPtr<EngineServerConnection> connection = EngineServerConnection::create(socket.get());
    engine::IoDevice* device = configuration->getOpenIoDevice();
    // Written after the handshake and the connection kind, as the stream has to carry them in that
    // order. These are the values the device really uses, not those asked for.
    writeDeviceFormat(socket->getOutputStream().get(), roundSampleRate(device->getUsedSampleRate()),
                      device->getUsedBlockSize());
    SmartPtr<EngineDocumentClient> client(new EngineDocumentClient(configurationClient, connection.get(), model,
                                                                   documentServiceId, thread, device));
    // Makes this a normal-mode client: init now takes the plug-in hosts from the configuration and
    // reports to it, and loginFailed has someone to tell.
    client->mConfiguration = configuration;
    return client;
}

SmartPtr<EngineDocumentClient> EngineDocumentClient::createRender(String const& host, int port,
                                                                  pindra::core::Model* model, int documentServiceId,
                                                                  int sampleRate, int blockSize,
                                                                  String const& pluginHost32,
                                                                  String const& pluginHost64,
                                                                  pindra::core::EventDrivenThread* thread) {
    SmartPtr<base::core::Socket> socket = connectById(host, port, documentServiceId);
    SmartPtr<EngineServerConnection> connection = EngineServerConnection::create(socket.get());

    SmartPtr<mvr::preferences::DummyAudioHostApiIoDevice> device(
        new mvr::preferences::DummyAudioHostApiIoDevice(sampleRate, blockSize));
    device->setIsRealTime(false, 1.0);
    // No configuration opens a device in render mode, and init refuses one that is not open, so it
    // is opened and started here.
    device->open();
    device->startProcessing();

    // The rate and block size the document will really be rendered at: the device corrects a rate below
    // 44100 Hz and a block below 16 frames, and the application must lay out its render with those.
    writeDeviceFormat(socket->getOutputStream().get(), roundSampleRate(device->getUsedSampleRate()),
                      device->getUsedBlockSize());

    // With no configuration client, a lost connection goes to the base class instead of ending the
    // process. mConfiguration stays null too, which makes init use the two plug-in host paths
    // stored below.
    SmartPtr<EngineDocumentClient> client(
        new EngineDocumentClient(nullptr, connection.get(), model, documentServiceId, thread, device.get()));
    client->mPluginHost32 = pluginHost32;
    client->mPluginHost64 = pluginHost64;
    return client;
}

engine::IoDevice* EngineDocumentClient::getDevice() const noexcept {
    return mDevice.get();
}

bool EngineDocumentClient::shouldUseNamedSemaphoreForResponseQueueCapacity() {
    return true;
}

void EngineDocumentClient::loginFailed(base::core::Exception const& exception) {
    Client::loginFailed(exception);
    // In render mode there is no configuration to tell, and the base class's handling above is all
    // that happens.
    if (mConfiguration == nullptr || mConfigurationClient == nullptr)
        return;
    // Told on the configuration's own thread; the task keeps this client alive until it has run.
    if (pindra::core::ObjectManager* manager = mConfigurationClient->getObjectManager()) {
        SmartPtr<EngineDocumentClient> self(this);
        manager->asyncExec([self] {
            if (EngineConfiguration* configuration = self->getEngineConfiguration())
                configuration->loginRefused(self.get());
        });
    }
}

void EngineDocumentClient::connectionBroken(base::core::Exception const& exception) {
    if (mConfigurationClient != nullptr) {
        // Ends the process, so in normal mode losing a document has the same effect as losing the
        // configuration connection.
        mConfigurationClient->connectionBroken(exception);
        return;
    }
    Client::connectionBroken(exception);
}

SmartPtr<pindra::core::ObjectManager> EngineDocumentClient::createObjectManager(pindra::core::ModelObject* root,
                                                                                pindra::client::ClientUser* user) {
    auto* document = dynamic_cast<MavroDocument*>(root);
    // Checked before the shared-memory client is replaced, so a root of the wrong type leaves the
    // process's present one in place.
    if (document == nullptr)
        throw base::core::IOException(String("The document's root is not a mavro_document"));
    base::core::engineSharedMemoryClient =
        new base::core::SharedMemoryClient(document->getEngineSharedMemoryName(),
                                           document->getEngineSharedMemoryBlockSize(),
                                           document->getEngineSharedMemoryNumInitialBlocks());
    SmartPtr<EngineDocumentObjectManager> manager = EngineDocumentObjectManager::create(this, document, mThread);
    manager->addUser(user);
    return SmartPtr<pindra::core::ObjectManager>(manager.get());
}

void EngineDocumentClient::init() {
    // The device may have been closed between create and this call. The client then stops without
    // an engine: mEngine stays as it was, and the configuration is not told of a connection.
    if (!mDevice || !mDevice->isOpen()) {
        base::core::getError()->writeLine("Not connecting to project because the audio device is no longer open");
        requestStop();
        return;
    }
    // The static cast relies on createObjectManager, which returns no other type of manager.
    auto* manager = static_cast<EngineDocumentObjectManager*>(getObjectManager());
    // Assignment alone would build the new engine before deleting the old one. Resetting first
    // keeps two engines from existing on the same device if init runs again.
    mEngine.reset();
    mEngine = std::make_unique<MavroEngine>(manager->getMavroDocument(), manager, mDevice.get());
    mEngine->setUseMulticoreProcessing(true);

    if (mConfiguration != nullptr)
        mEngine->setPluginHostExecutable(mConfiguration->getPluginHostExecutable32(),
                                         mConfiguration->getPluginHostExecutable64());
    else
        mEngine->setPluginHostExecutable(mPluginHost32, mPluginHost64);

    // Comes after the multicore setting and the plug-in host paths, so that both are in place when
    // the engine starts up.
    mEngine->init();

    // Told last, so that the configuration finds a fully initialised engine behind getEngine.
    if (mConfiguration != nullptr)
        mConfiguration->engineConnectedToDocumentClient(this);
}

} // namespace mvr::core
