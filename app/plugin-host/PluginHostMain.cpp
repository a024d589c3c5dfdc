// The 64-bit plug-in host program: runs the plug-ins of one host-process key for an engine, which starts
// it with
//   <program> host <key> <sample rate> <block size> <pipe base> <audio workers> dpi-aware|not-dpi-aware
//             <device type> <device id> <device name> [debug-trace|trace|debug]
// and speaks the plug-in host protocol with it over the pipes under "quenda/engine/plugin" + pipe base.
// The arguments are data: nothing of them reaches a shell or a path other than the pipes' names.
#include "app/plugin-host/RemotePluginHostProxyHandler.h"

#include "base/core/Exception.h"
#include "base/core/Process.h"
#include "base/core/StandardStreams.h"
#include "base/core/StringBuilder.h"
#include "src/main/cpp/plugin/PluginAudioThreadContextManager.h"
#include "src/main/cpp/plugin/PluginHost.h"
#include "src/main/cpp/plugin/RemotePluginHostProxy.h"

#include <csignal>
#include <cstdlib>
#include <string>

using base::core::String;
using base::core::StringBuilder;

namespace {

constexpr int ARGUMENT_COUNT = 11;

bool parseInt(char const* text, int& value) {
    try {
        size_t used = 0;
        value = std::stoi(text, &used);
        return used == std::char_traits<char>::length(text);
    } catch (...) {
        return false;
    }
}

int usage() {
    base::core::getError()->writeLine(
        String("Usage: plugin-host64 host <key> <sample rate> <block size> <pipe base> <audio workers> "
               "dpi-aware|not-dpi-aware <device type> <device id> <device name> [debug-trace|trace|debug]"));
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < ARGUMENT_COUNT || argc > ARGUMENT_COUNT + 1 || std::string(argv[1]) != "host")
        return usage();
    int sampleRate = 0;
    int blockSize = 0;
    int workers = 0;
    int deviceType = 0;
    std::string const dpi = argv[7];
    if (!parseInt(argv[3], sampleRate) || !parseInt(argv[4], blockSize) || !parseInt(argv[6], workers) ||
        !parseInt(argv[8], deviceType) || workers < 1 || (dpi != "dpi-aware" && dpi != "not-dpi-aware"))
        return usage();
    std::string const pipeBase = argv[5];
    // The base names a pipe directory entry: digits and one dash only.
    if (pipeBase.empty() || pipeBase.find_first_not_of("0123456789-") != std::string::npos)
        return usage();
    bool trace = false;
    if (argc == ARGUMENT_COUNT + 1) {
        std::string const mode = argv[ARGUMENT_COUNT];
        if (mode != "debug-trace" && mode != "trace" && mode != "debug")
            return usage();
        trace = mode != "debug";
    }
    // The engine going away must cost an IOException, not this process.
    std::signal(SIGPIPE, SIG_IGN);

    try {
        PluginAudioThreadContextManager::init(workers, false);
    } catch (base::core::IOException const& e) {
        base::core::getError()->writeLine(String(StringBuilder("PluginHost: ") + e.getMessage()));
        return 1;
    }

    PluginHost* host = new PluginHost(dpi == "dpi-aware");
    base::core::SmartPtr<PluginHost> const heldHost(host);
    host->setSampleRateAndBlockSize(sampleRate, blockSize);
    host->setIoDeviceInfo(static_cast<engine::IoDevice::IoDeviceType>(deviceType), String(argv[9]), String(argv[10]));
    host->setTracing(trace);

    base::core::SmartPtr<plugin_host_program::RemotePluginHostProxyHandler> handler(
        new plugin_host_program::RemotePluginHostProxyHandler(
            host, String(StringBuilder(RemotePluginHostProxy::getPipePrefix()) + String(pipeBase.c_str())), workers));
    try {
        handler->connect();
    } catch (base::core::IOException const& e) {
        base::core::getError()->writeLine(String(StringBuilder("PluginHost: ") + e.getMessage()));
        return 1;
    }
    host->setPluginHostProxyHandler(handler.get());
    handler->startReading();
    host->run();
    handler->joinReader();
    PluginAudioThreadContextManager::shutdown();
    return 0;
}
