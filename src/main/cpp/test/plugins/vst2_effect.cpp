// A VST 2 effect module for the module tests: two inputs, two outputs, one id. It counts how often its
// entry point made an effect, so a test can tell a reused effect from a new one.
#include "src/main/cpp/vst2/Vst2Interface.h"

#define TEST_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

constexpr int MAX_EFFECTS = 16;
AEffect effects[MAX_EFFECTS];
int creations = 0;

VstIntPtr dispatch(AEffect*, int32_t opcode, int32_t, VstIntPtr, void*, float) {
    // effGetPlugCategory: kPlugCategEffect.
    return opcode == effGetPlugCategory ? 1 : 0;
}

} // namespace

TEST_EXPORT AEffect* VSTPluginMain(audioMasterCallback host) {
    if (host == nullptr || host(nullptr, audioMasterVersion, 0, 0, nullptr, 0.0f) == 0 || creations >= MAX_EFFECTS)
        return nullptr;
    AEffect* effect = &effects[creations++];
    effect->magic = kEffectMagic;
    effect->dispatcher = dispatch;
    effect->numInputs = 2;
    effect->numOutputs = 2;
    effect->numParams = 3;
    effect->uniqueID = 0x51754531;
    return effect;
}

TEST_EXPORT int testEffectCreations() {
    return creations;
}
