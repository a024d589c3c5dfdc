// A VST 2 shell module for the module tests: its effect lists the ids 1000 and 2000.
#include "src/main/cpp/vst2/Vst2Interface.h"

#include <cstring>

// Lists two plug-ins to a host: VSTPluginMain returns one static effect and rewinds the shared
// cursor next, then effShellGetNextPlugin calls through dispatch give 1000 "First", 2000 "Second"
// and from then on 0, which ends the list.
#define TEST_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

AEffect shell;
int next = 0;

VstIntPtr dispatch(AEffect*, int32_t opcode, int32_t, VstIntPtr, void* ptr, float) {
    constexpr int32_t ids[] = {1000, 2000};
    if (opcode == effGetPlugCategory)
        return kPlugCategShell;
    if (opcode == effShellGetNextPlugin) {
        if (next >= 2)
            return 0;
        std::strcpy(static_cast<char*>(ptr), next == 0 ? "First" : "Second");
        return ids[next++];
    }
    return 0;
}

} // namespace

TEST_EXPORT AEffect* VSTPluginMain(audioMasterCallback) {
    next = 0;
    shell.magic = kEffectMagic;
    shell.dispatcher = dispatch;
    return &shell;
}
