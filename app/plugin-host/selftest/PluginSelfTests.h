// The self-tests of the actions "test" and "test-local": every plug-in under a directory goes through
// creation, its editor, a preset save, its programs, half a second of audio, and destruction; the results
// go to standard output and to "test-results.txt" in the working directory.
//
// Threads: the calling (main) thread runs the plug-in host loop; the "Test run thread" issues the
// requests and a "Test audio thread" per plug-in drives its audio context. Life: one run per process.
#pragma once

#include "base/core/FilePath.h"
#include "base/core/String.h"

namespace plugin_host_program {

// The plug-ins hosted in this process. Returns the number of plug-ins that failed.
int runLocalTests(base::core::FilePath const& directory);
// Each plug-in hosted in a process of its own: this program (programPath) with the action "host".
int runSandboxedTests(base::core::String const& programPath, base::core::FilePath const& directory);

} // namespace plugin_host_program
