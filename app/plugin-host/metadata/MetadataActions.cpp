/*
 * Turns command-line arguments into a running metadata service or into a call of testAPPD on a
 * library path. The service checks its argument count, opens the local socket, makes the service
 * handshake and sends its connection id before it creates the plug-in host. From then on two
 * threads share the work: the command thread reads requests and queues plug-in work, and the
 * calling thread runs that work in the host's loop until a queued task shuts it down. Failures to
 * connect are reported on the error stream and end in status 1.
 */
#include "app/plugin-host/metadata/MetadataActions.h"

#include "app/plugin-host/appd/APPDConsole.h"
#include "app/plugin-host/metadata/PluginMetadataCommandThread.h"
#include "base/core/Exception.h"
#include "base/core/FileSystem.h"
#include "base/core/Socket.h"
#include "base/core/StandardStreams.h"
#include "base/core/StringBuilder.h"
#include "src/main/cpp/plugin/PluginHost.h"

#include <csignal>

using base::core::SmartPtr;
using base::core::String;
using base::core::StringBuilder;

namespace plugin_host {

namespace {

// Counts the program's and the action's names along with the port, the service id and the
// connection id.
constexpr int METADATA_ARGUMENT_COUNT = 5;

// The path is taken from the last argument, so three are the least that work: program, action,
// path.
int runAppdAction(int argc, char** argv, bool scan) {
    if (argc < 3)
        return -1;
    String const native(argv[argc - 1]);
    String const path =
        base::core::LocalFileSystem::filePathToNative(base::core::LocalFileSystem::filePathFromNative(native));
    return testAPPD(path, scan);
}

} // namespace

int runMetadataAction(int argc, char** argv) {
    base::core::OutputStream* out = base::core::getOut();
    base::core::OutputStream* err = base::core::getError();
    if (argc != METADATA_ARGUMENT_COUNT) {
        err->writeLine(
            String(StringBuilder("PluginHost: Expecting 3 arguments to the metadata action but got ") + argc));
        return -1;
    }
    // A malformed number throws NumberFormatException, which ends the process as any uncaught one.
    int32_t const port = String(argv[2]).asInt32(10);
    int32_t const serviceId = String(argv[3]).asInt32(10);
    int32_t const connectionId = String(argv[4]).asInt32(10);
    out->writeLine(String(StringBuilder("PluginHost: Connecting to metadata service with id ") + serviceId +
                          " on port " + port + " using id " + connectionId));

    // The application going away must end the service through a failed write (status 1), not a signal.
    std::signal(SIGPIPE, SIG_IGN);
    SmartPtr<base::core::Socket> socket;
    try {
        socket = base::core::Socket::createLocal(static_cast<unsigned int>(port));
    } catch (base::core::IOException const& e) {
        // "medatadata" as the application's logs have always shown it.
        err->writeLine(String(StringBuilder("PluginHost: Could not open port ") + port +
                              " to medatadata service: " + e.getMessage()));
        return 1;
    }
    try {
        base::core::ServiceConnection::connect(socket.get(), serviceId);
    } catch (base::core::IOException const& e) {
        err->writeLine(String(StringBuilder("PluginHost: Could not connect to metadata service: ") + e.getMessage()));
        return 1;
    }
    SmartPtr<base::core::InputStream> in = socket->getInputStream();
    SmartPtr<base::core::OutputStream> socketOut = socket->getOutputStream();
    try {
        socketOut->writeInt32(connectionId);
        socketOut->flush();
    } catch (base::core::IOException const& e) {
        err->writeLine(String(StringBuilder("PluginHost: Could not connect to metadata service: ") + e.getMessage()));
        return 1;
    }
    out->writeLine("PluginHost: Metadata connection established");

    SmartPtr<PluginHost> host(new PluginHost(true));
    // The host is initialised before the command thread starts, because that thread queues tasks
    // on it as soon as a command arrives.
    host->defaultInit();
    SmartPtr<PluginMetadataCommandThread> commands(new PluginMetadataCommandThread(host, in, socketOut));
    commands->start();
    // Blocks here until the shutdown task queued by the command thread has run.
    host->run();
    out->writeLine("PluginHost: Metadata main thread shutdown");
    // The loop can end while the command thread is still writing its last line, so it is joined
    // before its streams are released.
    commands->join();
    commands = nullptr;
    in = nullptr;
    socketOut = nullptr;
    socket = nullptr;
    out->flush();
    return 0;
}

int runAppdListAction(int argc, char** argv) {
    return runAppdAction(argc, argv, false);
}

int runAppdScanAction(int argc, char** argv) {
    return runAppdAction(argc, argv, true);
}

} // namespace plugin_host
