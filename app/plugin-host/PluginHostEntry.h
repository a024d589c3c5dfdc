// The plug-in host program's entry: the start-up every action shares, the command line of the seven
// actions ("host", "metadata", "test", "test-local", "check-dpi-aware", "appd-list", "appd-scan"), the
// usage text and the exit statuses.
//
// Threads: the process's main thread. Life: one action per process; the process never returns to the
// choice of action, and most endings are immediate (exitAtOnce: no static destructors).
#pragma once

#include "base/core/String.h"
#include "src/main/cpp/plugin/PluginHostWatch.h"

namespace plugin_host_program {

// The application name of the crash file ("QUENDA_PLUGIN_HOST_CRASH.txt" in the working directory).
inline constexpr char const* APPLICATION_NAME = "QUENDA_PLUGIN_HOST";
// The process name of the action "host" starts with this, then the group key.
inline constexpr char const* HOST_PROCESS_NAME_PREFIX = "QuendaPluginHost64-";

// The fifteen usage lines on standard output.
void printUsage();

// main's whole work; the result is the process's exit status. `userCallBoundMilliseconds`: the long bound of the
// host's watch (PluginHostWatch::Bound::USER_CALL); only the test build of the program passes another.
int runPluginHostProgram(int argc, char** argv,
                         int userCallBoundMilliseconds = PluginHostWatch::USER_CALL_TIMEOUT_MILLISECONDS);

// The process name of the action "host" for the group key and the DPI flag (before the kernel's cut).
base::core::String getHostProcessName(base::core::String const& groupKey, bool dpiAware);

// Flushes the standard streams and ends the process with that status, running no static destructors.
[[noreturn]] void exitAtOnce(int status);

} // namespace plugin_host_program
