// The plug-in host program (plugin-host32 in the i386 build, plugin-host64 in the x86-64 one): see
// PluginHostEntry.h for its actions. The arguments are data: nothing of them reaches a shell, and the
// pipes' paths are formed from their names by the base library alone.
#include "app/plugin-host/PluginHostEntry.h"

int main(int argc, char** argv) {
#ifdef QUENDA_TEST_USER_CALL_TIMEOUT_MILLISECONDS
    // The tests' build of the program (plugin-host64-test): a shorter long bound of the watch, so that a call the
    // user may be in that never returns ends the host within a test's time. The product's bound has no switch.
    return plugin_host_program::runPluginHostProgram(argc, argv, QUENDA_TEST_USER_CALL_TIMEOUT_MILLISECONDS);
#else
    return plugin_host_program::runPluginHostProgram(argc, argv);
#endif
}
