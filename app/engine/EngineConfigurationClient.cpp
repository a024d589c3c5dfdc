/*
 * Opens the connection to the configuration service and ties the life of the process to it. create
 * makes the socket, does the handshake by name and wraps the socket in an engine connection; the
 * thread it stores is the one createObjectManager later binds the object manager to. Once the tree
 * is there, init starts the configuration at its root. A refused login and a lost connection both
 * end in exitEngineProcess, so neither handler returns to its caller.
 */
#include "app/engine/EngineConfigurationClient.h"

#include "app/engine/EngineConfigurationObjectManager.h"
#include "app/engine/EngineServerConnection.h"
#include "base/core/Socket.h"
#include "base/core/StandardStreams.h"
#include "base/core/StringBuilder.h"
#include "src/main/cpp/plugin/PluginAudioThreadContextManager.h"
#include "src/main/cpp/plugin/PluginManager.h"
#include "src/main/model-cpp/engine_configuration/EngineConfiguration.h"

#include <csignal>
#include <cstdlib>
#include <iostream>

namespace mvr::engine_configuration {

using base::core::SmartPtr;
using base::core::String;
using base::core::StringBuilder;

void exitEngineProcess(int status) {
    // std::_Exit flushes no buffers and runs no exit handlers, so text still held by the library's
    // streams or the standard ones would be lost without these calls.
    base::core::getOut()->flush();
    base::core::getError()->flush();
    std::cout.flush();
    std::cerr.flush();
    // The shared plug-in audio memory is named in the file system: its name must not outlive the process.
    // Its mapping stays: the device's audio thread may still be running plug-ins in their slots.
    PluginAudioThreadContextManager::removeName();
    std::_Exit(status);
}

EngineConfigurationClient::EngineConfigurationClient(pindra::protocol::ServerConnection* connection,
                                                     pindra::core::Model* model)
    : Client(connection, String(), String(), model) {}

EngineConfigurationClient::~EngineConfigurationClient() {
    PluginManager::getInstance()->shutdown();
}

SmartPtr<EngineConfigurationClient> EngineConfigurationClient::create(String const& host, int port,
                                                                      pindra::core::Model* model,
                                                                      pindra::core::EventDrivenThread* thread) {
    SmartPtr<base::core::Socket> socket = base::core::Socket::create(host, static_cast<unsigned int>(port));
    base::core::ServiceConnection::connect(socket.get(), String(SERVICE_NAME), String(SERVICE_ROOT));
    SmartPtr<mvr::core::EngineServerConnection> connection = mvr::core::EngineServerConnection::create(socket.get());
    SmartPtr<EngineConfigurationClient> client(new EngineConfigurationClient(connection.get(), model));
    // Set before the client is handed out: its threads are not running yet, so no login can reach
    // createObjectManager while mThread is still null.
    client->mThread = thread;
    client->mServer = host;
    client->mPort = port;
    return client;
}

bool EngineConfigurationClient::shouldUseNamedSemaphoreForResponseQueueCapacity() {
    return false;
}

void EngineConfigurationClient::loginFailed(base::core::Exception const& exception) {
    base::core::getError()->writeLine(
        String(StringBuilder("Failed to log into engine configuration: ") + exception.getMessage()));
    exitEngineProcess(1);
}

void EngineConfigurationClient::init() {
    if (auto* configuration = dynamic_cast<EngineConfiguration*>(getObjectManager()->getRootObject()))
        configuration->init();
}

void EngineConfigurationClient::connectionBroken(base::core::Exception const&) {
    // A root of another type makes the cast null; the engine teardown is then skipped, but the
    // process still ends.
    if (auto* configuration = dynamic_cast<EngineConfiguration*>(getObjectManager()->getRootObject()))
        configuration->destroyEngine();
    // From here a write to a closed pipe or socket, such as the flushes in exitEngineProcess,
    // fails with an error; the default action of SIGPIPE would kill the process before it could
    // report status 0.
    std::signal(SIGPIPE, SIG_IGN);
    exitEngineProcess(0);
}

SmartPtr<pindra::core::ObjectManager> EngineConfigurationClient::createObjectManager(pindra::core::ModelObject* root,
                                                                                     pindra::client::ClientUser* user) {
    SmartPtr<mvr::core::EngineConfigurationObjectManager> manager =
        mvr::core::EngineConfigurationObjectManager::create(root, mThread);
    manager->addUser(user);
    return SmartPtr<pindra::core::ObjectManager>(manager.get());
}

} // namespace mvr::engine_configuration
