// A VST 2 shell module for the module tests that lists no plug-in. Its entry point is "main".
#include "src/main/cpp/vst2/Vst2Interface.h"

#define TEST_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

AEffect shell;

VstIntPtr dispatch(AEffect*, int32_t opcode, int32_t, VstIntPtr, void*, float) {
    return opcode == effGetPlugCategory ? kPlugCategShell : 0;
}

AEffect* entry(audioMasterCallback) {
    shell.magic = kEffectMagic;
    shell.dispatcher = dispatch;
    return &shell;
}

} // namespace

// The old entry name, as modules of that time exported it (an assembler name: C++ keeps "main" for
// programs).
TEST_EXPORT AEffect* oldEntry(audioMasterCallback host) __asm__("main");
AEffect* oldEntry(audioMasterCallback host) {
    return entry(host);
}
