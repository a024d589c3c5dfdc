// The console tools for makers of APPD libraries ("appd-list", "appd-scan"): load one library, print
// what it declares and, when scanning, parse every preset file of its preset locations with an
// APPDMetadataPrinter. Main thread of the program, one call per process.
#pragma once

#include "base/core/String.h"

namespace plugin_host {

// The action's exit status: 1 when the library does not load, else the number of preset files (or
// contained presets) whose parse reported errors (0 without scan).
int testAPPD(base::core::String const& path, bool scan);

} // namespace plugin_host
