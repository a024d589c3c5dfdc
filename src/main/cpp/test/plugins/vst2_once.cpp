// A VST 2 effect module for the self-tests: its entry point makes an effect the first time only, so the
// module loads and lists its id but every instance made after that fails.
#include "src/main/cpp/vst2/Vst2Interface.h"

#define TEST_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

AEffect effect;
int calls = 0;

VstIntPtr dispatch(AEffect*, int32_t opcode, int32_t, VstIntPtr, void*, float) {
    // effGetPlugCategory: kPlugCategEffect.
    return opcode == effGetPlugCategory ? 1 : 0;
}

} // namespace

TEST_EXPORT AEffect* VSTPluginMain(audioMasterCallback host) {
    if (host == nullptr || calls++ > 0)
        return nullptr;
    effect.magic = kEffectMagic;
    effect.dispatcher = dispatch;
    effect.numInputs = 2;
    effect.numOutputs = 2;
    effect.uniqueID = 0x51754f31;
    return &effect;
}
