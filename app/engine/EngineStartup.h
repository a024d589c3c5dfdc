// The start-up of the engine program, step by step, and its end.
#pragma once

#include "base/core/String.h"

#include <vector>

namespace mvr::core {

// Prepares the process, reads the command line (the arguments after the program name), connects to the
// application and runs the plug-in host loop on the calling (main) thread until it is shut down. Returns
// the exit status: 0 after the loop ended, 1 when start-up failed. In normal mode the process usually
// ends from a client thread instead (status 0 when the application closes the configuration
// connection, 1 when it refuses the login).
int runEngine(std::vector<base::core::String> const& arguments);

} // namespace mvr::core
