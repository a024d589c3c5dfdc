// A private X server for the plug-in host tests: the shared Xvfb fixture (a free display number chosen by
// the server, killed with the test). DISPLAY points at it while it runs.
#pragma once

#include "base/test/XvfbTestSupport.h"

namespace plugin_host_test {

using quenda_test::findUnusedDisplayNumber;
using quenda_test::pathExists;
using quenda_test::Xvfb;

} // namespace plugin_host_test
