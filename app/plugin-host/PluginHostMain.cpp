// The plug-in host program (plugin-host32 in the i386 build, plugin-host64 in the x86-64 one): see
// PluginHostEntry.h for its actions. The arguments are data: nothing of them reaches a shell, and the
// pipes' paths are formed from their names by the base library alone.
#include "app/plugin-host/PluginHostEntry.h"

int main(int argc, char** argv) {
    return plugin_host_program::runPluginHostProgram(argc, argv);
}
