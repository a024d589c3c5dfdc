/*
 * Takes the engine process from its command line to its exit status. In normal mode a first
 * socket, used for MIDI, also settles which port the client then connects to; render mode opens no
 * such socket and uses the given port as it is. The client works with the "Object Manager" event
 * thread while the main thread stays in the plug-in host's loop. When that loop ends, the parts
 * are taken down in an order that lets each user go before what it uses.
 */
#include "app/engine/EngineStartup.h"

#include "app/engine/EngineCommandLine.h"
#include "app/engine/EngineConfigurationClient.h"
#include "app/engine/EngineDocumentClient.h"
#include "app/engine/EngineProcess.h"
#include "app/vorta/src/main/cpp/Jit.h"
#include "app/vorta/src/main/cpp/VortaProject.h"
#include "base/core/Assert.h"
#include "base/core/Exception.h"
#include "base/core/Socket.h"
#include "base/core/StandardStreams.h"
#include "base/core/StringBuilder.h"
#include "base/core/TemporaryAllocator.h"
#include "base/core/Thread.h"
#include "model-gen/mavro_common_atoms/MavroCommonAtomsModule.h"
#include "model-gen/mavro_core/MavroCoreModule.h"
#include "model-gen/mavro_engine_configuration/MavroEngineConfigurationModule.h"
#include "pindra/client/Client.h"
#include "pindra/core/EventDrivenThread.h"
#include "pindra/core/Model.h"
#include "src/main/cpp/dsp/ProcessorFeatures.h"
#include "src/main/cpp/midiserver/MidiProvider.h"
#include "src/main/cpp/plugin/LocalPluginHostProxy.h"
#include "src/main/cpp/plugin/PluginAudioThreadContextManager.h"
#include "src/main/cpp/plugin/PluginHost.h"
#include "src/main/cpp/plugin/PluginHostProxyProvider.h"
#include "src/main/model-cpp/device/PluginDeviceContents.h"
#include "src/main/model-cpp/device/PluginDeviceHostProxies.h"

#include <llvm/Support/ManagedStatic.h>

#include <csignal>
#include <memory>
#include <sys/prctl.h>
#include <sys/resource.h>

namespace mvr::core {

using base::core::SmartPtr;
using base::core::String;
using base::core::StringBuilder;

namespace {

// The small-block pools the engine's messages and change records come from: 16384 blocks each of 8 to
// 128 bytes, 1024 of 256 bytes.
void initLibraryStatics() {
    engine::ahInit();
    base::core::TemporaryAllocator::initializeStaticAllocatorSize(16384, 16384, 16384, 16384, 16384, 1024);
}

void prepareProcess() {
    // The kernel sends this process SIGHUP when the thread that started it ends. Unless a handler
    // is set, the signal ends the engine, so it does not outlive its parent.
    prctl(PR_SET_PDEATHSIG, SIGHUP);
    rlimit unlimited{RLIM_INFINITY, RLIM_INFINITY};
    // Lifts the size limit on core dumps. Raising the hard limit takes privilege; if the call
    // fails, the old limits stay and start-up goes on.
    setrlimit(RLIMIT_CORE, &unlimited);
    base::core::applicationStarting(String("QUENDA_ENGINE"));
    initLibraryStatics();
    vorta::Jit::initializeLLVM();
}

// The port is both input and result: after a retry it holds the second port, which the caller
// passes on to the client. If a default of 5000 failed, 5001 would be tried and left in it.
SmartPtr<base::core::Socket> connectToApplication(String const& host, EngineCommandLine const& line, int32_t& port) {
    try {
        return base::core::Socket::create(host, static_cast<unsigned int>(port));
    } catch (base::core::IOException const&) {
        // A port given explicitly is tried once, and its failure goes to the caller. For the
        // default port the exception is dropped and the code below makes the second attempt, whose
        // own exception is passed on.
        if (!line.portIsDefault)
            throw;
    }
    // Started without arguments: the application may listen on the next port.
    ++port;
    return base::core::Socket::create(host, static_cast<unsigned int>(port));
}

int startAndRun(EngineCommandLine const& line) {
    String const host;
    int32_t port = line.serverPort;

    SmartPtr<base::core::Socket> socket;
    std::unique_ptr<MidiProvider> midiProvider;
    if (!line.renderMode) {
        socket = connectToApplication(host, line, port);
        // An id from the command line picks the service; without one the connection asks for it by
        // name.
        if (line.midiProviderServiceId)
            base::core::ServiceConnection::connect(socket.get(), *line.midiProviderServiceId);
        else
            base::core::ServiceConnection::connect(socket.get(), String("ControlSurfaceService"),
                                                   String("ControlSurfaceService"));
        midiProvider = std::make_unique<MidiProvider>(socket);
        midiProvider->start();
    }

    engineServerName = host;
    // Taken from the local variable and not from the command line, since the retry may have raised
    // it by one.
    engineServerPort = port;

    SmartPtr<pindra::core::Model> model(new pindra::core::Model());
    base::core::getOut()->writeLine("Registering modules...");
    mvr::engine_configuration::MavroEngineConfigurationModule::registerModule(model.get());
    MavroCoreModule::registerModule(model.get());
    mvr::common_atoms::MavroCommonAtomsModule::registerModule(model.get());

    base::core::getOut()->writeLine(String(StringBuilder("Connecting to server ") + host + ":" + port));

    vorta::VortaProject::init(model.get());
    // A slot for each worker of the "audio" pool (one per hardware thread) and one for the device thread.
    PluginAudioThreadContextManager::init(base::core::Thread::getNumHardwareThreads() + 1, true);

    pindra::core::EventDrivenThread* thread = pindra::core::EventDrivenThread::createWithThread("Object Manager", 2);
    // Registered before the client is created and before the thread starts, so code run by either
    // already finds it.
    setObjectManagerThread(thread);
    thread->setIdleInterval(15);

    SmartPtr<pindra::client::Client> client;
    if (line.renderMode)
        client =
            EngineDocumentClient::createRender(host, port, model.get(), line.documentServiceId, line.sampleRate,
                                               line.blockSize, line.pluginHost32Path, line.pluginHost64Path, thread);
    else
        client = mvr::engine_configuration::EngineConfigurationClient::create(host, port, model.get(), thread);

    // The engine's own plug-in host and its in-process proxy exist before any document can ask for a
    // plug-in; plug-in devices reach it, and the host processes, through the plug-in manager's providers.
    // The proxy is made here, on the host's main thread, since it installs the host's proxy handler.
    SmartPtr<PluginHost> pluginHost(new PluginHost(line.dpiAware));
    SmartPtr<::PluginHostProxy> localPluginProxy(new LocalPluginHostProxy(pluginHost.get()));
    // The lambda captures the smart pointer by value, so the factory keeps its own reference to
    // the proxy until it is cleared at shutdown. Every request gets this same proxy, whichever
    // host is passed in.
    LocalPluginHostProxyProvider::setProxyFactory([localPluginProxy](PluginHost*) { return localPluginProxy; });
    PluginManagerHostProxyProvider::install();

    // Client and event thread start only once the models are registered and the plug-in providers
    // installed, because a document may ask for a plug-in as soon as they run.
    client->start();
    thread->start();
    // Holds the main thread until the host's loop is shut down; everything below is teardown.
    pluginHost->run();

    // The client was given the event thread, so it has to stop and be released while that thread
    // still exists.
    client->waitForStop();
    client = nullptr;
    thread->quit();
    // The global pointer is cleared before the delete, so that later callers get null and not a
    // dangling pointer.
    setObjectManagerThread(nullptr);
    delete thread;
    // Both hooks are cleared before the proxy and host are released. The factory's copy would
    // otherwise keep the proxy alive past the host it was built on.
    PluginDeviceContents::setHostProxyProvider(nullptr);
    LocalPluginHostProxyProvider::setProxyFactory(nullptr);
    localPluginProxy = nullptr;
    pluginHost = nullptr;
    model = nullptr;
    // The provider was built on the socket and goes first.
    midiProvider.reset();
    socket = nullptr;
    return 0;
}

} // namespace

int runEngine(std::vector<String> const& arguments) {
    prepareProcess();
    int status = 1;
    try {
        engine::printCpuFeatures();
        EngineCommandLine const line = EngineCommandLine::parse(arguments);
        status = startAndRun(line);
    } catch (base::core::Exception const& e) {
        base::core::getError()->writeLine(String(StringBuilder("Exception throw: ") + e.getMessage()));
        // Failures in the CPU report, parsing or start-up end here with status 1, leaving out the
        // LLVM shutdown below.
        return 1;
    } catch (base::core::AssertionFailedException const& e) {
        base::core::getError()->writeLine(String(StringBuilder("Assertion failed: ") + e.getMessage()));
        return 1;
    }
    // Destroys LLVM's managed statics, so no LLVM code may run afterwards. It has to follow
    // startAndRun, which initializes and uses the project.
    llvm::llvm_shutdown();
    return status;
}

} // namespace mvr::core
