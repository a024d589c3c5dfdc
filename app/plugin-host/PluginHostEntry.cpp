/*
 * Turns the command line into one action and its exit status. The start-up in runPluginHostProgram
 * comes first, then the action word picks a branch: "host" and "metadata" are matched before the
 * last argument is checked as an existing path, and the other actions after it. Running a host or
 * probing a plug-in builds a PluginHost here, while the tests and the metadata and appd actions
 * are handed on to other functions. Endings go either through a returned status, which main passes
 * on, or through exitAtOnce, which skips destructors, so whatever must be released or written has
 * to be dealt with before it.
 */
#include "app/plugin-host/PluginHostEntry.h"

#include "app/plugin-host/RemotePluginHostProxyHandler.h"
#include "app/plugin-host/metadata/MetadataActions.h"
#include "app/plugin-host/selftest/PluginSelfTests.h"
#include "base/core/Assert.h"
#include "base/core/Exception.h"
#include "base/core/FilePath.h"
#include "base/core/FileSystem.h"
#include "base/core/Process.h"
#include "base/core/StandardStreams.h"
#include "base/core/StringBuilder.h"
#include "base/core/TemporaryAllocator.h"
#include "base/core/Thread.h"
#include "src/main/cpp/plugin/PluginHost.h"
#include "src/main/cpp/plugin/PluginHostRequests.h"
#include "src/main/cpp/plugin/PluginInstance.h"

#include <csignal>
#include <cstdio>
#include <cstring>
#include <exception>
#include <iostream>
#include <sys/prctl.h>
#include <unistd.h>

using base::core::String;
using base::core::StringBuilder;

namespace plugin_host_program {

namespace {

void out(String const& line) {
    base::core::getOut()->writeLine(line);
}

void err(String const& line) {
    base::core::getError()->writeLine(line);
}

// Matches the whole word, case included: "test" does not match "test-local", so the order of the
// tests on the action does not matter.
bool is(char const* argument, char const* word) {
    return std::strcmp(argument, word) == 0;
}

// "host" <group> <rate> <block> <pipe base> <workers> <dpi> <device type> <device id> <device name> [trace]
[[noreturn]] void runHostAction(int argc, char** argv, int userCallBoundMilliseconds) {
    // argc counts the program name and the action word too: 11 is those two plus the nine values,
    // 12 adds the optional trace word.
    if (argc != 11 && argc != 12) {
        err(String("Expecting 10 arguments to the host action"));
        exitAtOnce(-1);
    }
    String const group(argv[2]);
    int const sampleRate = String(argv[3]).asInt32(10);
    int const blockSize = String(argv[4]).asInt32(10);
    String const pipeBase(argv[5]);
    int const workers = String(argv[6]).asInt32(10);
    // Any other word, misspelt ones included, means not DPI aware and is not reported.
    bool const dpiAware = is(argv[7], "dpi-aware");
    int const deviceType = String(argv[8]).asInt32(10);
    String const deviceId(argv[9]);
    String const deviceName(argv[10]);
    bool trace = false;
    if (argc == 12) {
        String const word(argv[11]);
        // Searched for as parts of the argument, so a single word can switch on both:
        // "trace-debug" sets tracing and also stops at the SIGTRAP below.
        trace = word.contains(String("trace"));
        if (word.contains(String("debug"))) {
            base::core::pushAssertionFailedHandler(base::core::ALWAYS_DIALOG);
            base::core::launchDebuggerIfNeeded();
            std::raise(SIGTRAP);
        }
    }
    base::core::setProcessName(getHostProcessName(group, dpiAware));
    base::core::setRealtimeThreadProcessingPeriod(blockSize, sampleRate);
    // The engine going away must cost an IOException on a pipe, not this process.
    std::signal(SIGPIPE, SIG_IGN);

    // Rate, block size, device and tracing are all set before the handler is given the host and
    // before run() starts, so neither meets a half-configured host.
    base::core::SmartPtr<PluginHost> host(new PluginHost(dpiAware));
    host->setSampleRateAndBlockSize(sampleRate, blockSize);
    host->setIoDeviceInfo(static_cast<engine::IoDevice::IoDeviceType>(deviceType), deviceId, deviceName);
    host->setTracing(trace);
    // Lives to the end of the process: every ending is immediate.
    auto* handler = new RemotePluginHostProxyHandler(host.get(), pipeBase, workers, userCallBoundMilliseconds);
    // This count is never given back, so releases elsewhere cannot bring the handler to zero while
    // the process runs.
    handler->incrementRefCount();
    try {
        host->run();
    } catch (...) {
        // The parent sees status 255, as only the low eight bits of -1 survive; an orderly end of
        // run() gives 0.
        exitAtOnce(-1);
    }
    // exitAtOnce runs no destructors, so this reference has to be dropped by hand first.
    host = nullptr;
    exitAtOnce(0);
}

// "check-dpi-aware" <device id> ... <plug-in>: status 1 when the plug-in scales with the display's DPI.
int runCheckDpiAwareAction(int argc, char** argv) {
    String const path(argv[argc - 1]);
    String const deviceId(argv[2]);
    // Only the ending decides: a path that does not end in "vst3" is loaded as VST2.
    PluginApiType const api = path.endsWith(String("vst3")) ? PluginApiType::Vst3 : PluginApiType::Vst2;
    try {
        out(String(StringBuilder("Checking if ") + path + " is DPI aware for device with id " + deviceId + "..."));
        base::core::SmartPtr<PluginHost> host(new PluginHost(true));
        host->defaultInit();
        PluginInstance* instance = host->createPluginInstance(1, api, path, deviceId);
        // Leaves from inside the try block, so host and instance are not destroyed on this path.
        // The statuses returned below reach the parent as 255, 253 and 254, distinct from the
        // answers 0 and 1.
        exitAtOnce(instance->supportsDPIScaling() ? 1 : 0);
    } catch (base::core::Exception const& e) {
        out(String(StringBuilder("Exception Thrown:") + e.getMessage()));
        return -1;
    } catch (std::exception const& e) {
        out(String(StringBuilder("Exception thrown: ") + e.what()));
        return -3;
    } catch (...) {
        out(String("Unknown exception thrown."));
        return -2;
    }
}

} // namespace

void printUsage() {
    static char const* const LINES[] = {
        "",
        "Usage:",
        "  plugin-host <action> <vstpath>",
        "",
        "  <action>  is one of test|test-local|host|metadata|appd-list|appd-scan",
        "  <vstpath> is either ...",
        "  ... the path to a VST directory for the action debug and list.",
        "  ... the path to a VST file for the actions info and host.",
        "",
        "Examples:",
        "  plugin-host debug /path/to/vstdir",
        "  plugin-host list /path/to/vstdir",
        "  plugin-host metadata port service-id id",
        "  plugin-host host sample-rate block-size num-worker-threads inputpipe outputpipe",
        "",
    };
    for (char const* line : LINES)
        out(String(line));
}

// Group key "7" gives "QuendaPluginHost64-7", and with the DPI flag
// "QuendaPluginHost64-7-dpi-aware".
String getHostProcessName(String const& groupKey, bool dpiAware) {
    StringBuilder name(HOST_PROCESS_NAME_PREFIX);
    name.append(groupKey);
    if (dpiAware)
        name.append(String("-dpi-aware"));
    return String(name);
}

void exitAtOnce(int status) {
    // _exit writes out no buffers, so text still held by the base library, iostream or C streams
    // would be lost without these flushes.
    base::core::getOut()->flush();
    base::core::getError()->flush();
    std::cout.flush();
    std::cerr.flush();
    std::fflush(nullptr);
    ::_exit(status);
}

int runPluginHostProgram(int argc, char** argv, int userCallBoundMilliseconds) {
    // A host whose engine or application is gone has nothing left to do.
    ::prctl(PR_SET_PDEATHSIG, SIGHUP);
    base::core::applicationStarting(String(APPLICATION_NAME));
    base::core::TemporaryAllocator::initializeStaticAllocatorSize(4096, 4096, 64, 64, 64, 64);
    // From here on argv[2] exists and the last argument is never the action word itself; the
    // branches below index argv relying on that.
    if (argc < 3) {
        printUsage();
        return -1;
    }
    char const* const action = argv[1];
    // Does not return. It stands ahead of the path check because its last argument is a device
    // name or trace word, not a file.
    if (is(action, "host"))
        runHostAction(argc, argv, userCallBoundMilliseconds);
    if (is(action, "metadata")) {
        if (argc != 5) {
            err(String(StringBuilder("PluginHost: Expecting 3 arguments to the metadata action but got ") + argc));
            exitAtOnce(-1);
        }
        return plugin_host::runMetadataAction(argc, argv);
    }

    // Every remaining action must end with an existing path, so an unknown action with a missing
    // path gets the file error rather than reaching the last lines.
    base::core::FilePath const path = base::core::LocalFileSystem::filePathFromNative(String(argv[argc - 1]));
    if (!base::core::LocalFileSystem().exists(path)) {
        out(String("Error: file does not exists."));
        printUsage();
        return -1;
    }
    if (is(action, "test"))
        return runSandboxedTests(String(argv[0]), path);
    if (is(action, "test-local"))
        return runLocalTests(path);
    if (is(action, "check-dpi-aware"))
        return runCheckDpiAwareAction(argc, argv);
    if (is(action, "appd-list"))
        return plugin_host::runAppdListAction(argc, argv);
    if (is(action, "appd-scan"))
        return plugin_host::runAppdScanAction(argc, argv);
    printUsage();
    exitAtOnce(-1);
}

} // namespace plugin_host_program
