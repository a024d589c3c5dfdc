// The VST 2 adapter against two real plug-ins of Debian's dpf-plugins-vst: 3BandEQ through our host
// beside a second effect of the same module driven directly, and the synth Kars with and without notes.
#include "src/main/cpp/plugin/test/Vst2TestSupport.h"

#include "src/main/cpp/vst2/Vst2Plugin.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

using base::core::SmartPtr;
using base::core::String;

namespace {

// Feeds identical noise to a hosted and a directly driven effect and demands bit-identical output,
// then compares names, displays and a preset round trip; a second test plays one note and measures
// peaks. Raw effects are driven through their dispatcher, hosted instances inside onAudioThread,
// which binds the context around each block. Parameter values and sounding notes carry over from
// step to step, so the order of the steps matters.
constexpr char const* EQ = "/usr/lib/vst/3BandEQ-vst.so";
constexpr char const* KARS = "/usr/lib/vst/Kars-vst.so";

class Vst2RealPluginTest : public plugin_host_test::Vst2HostTest {
protected:
    // A second effect of the module, opened and started the way a host does it, outside our adapter.
    AEffect* directEffect(char const* path) {
        void* module = dlopen(path, RTLD_NOW);
        EXPECT_NE(module, nullptr) << dlerror();
        void* symbol = dlsym(module, "VSTPluginMain");
        auto entry = reinterpret_cast<Vst2EntryProc>(symbol != nullptr ? symbol : dlsym(module, "main"));
        AEffect* effect = entry(&Vst2PluginInstance::vstAudioMasterCallback);
        EXPECT_NE(effect, nullptr);
        call(effect, effOpen);
        // Rate and block size go in while the effect is still switched off, so that it can prepare
        // for them at effMainsChanged. They match what the fixture gives the host.
        call(effect, effSetSampleRate, 0, 0, nullptr, 48000.0f);
        call(effect, effSetBlockSize, 0, BLOCK);
        call(effect, effMainsChanged, 0, 1);
        call(effect, effStartProcess);
        return effect;
    }
    static VstIntPtr call(AEffect* effect, int32_t opcode, int32_t index = 0, VstIntPtr value = 0, void* ptr = nullptr,
                          float opt = 0.0f) {
        return effect->dispatcher(effect, opcode, index, value, ptr, opt);
    }
    // Undoes directEffect in reverse order. effClose ends the effect's life, so the pointer is
    // dead afterwards.
    static void close(AEffect* effect) {
        call(effect, effStopProcess);
        call(effect, effMainsChanged, 0, 0);
        call(effect, effClose);
    }
    // Steps a linear congruential generator and scales the state, read as signed, to -0.5 to 0.5.
    // The caller's seed carries the sequence, which repeats on each run: 7 becomes 1025555898 and
    // yields about 0.239.
    static float noise(uint32_t& seed) {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<float>(static_cast<int32_t>(seed)) / 2147483648.0f * 0.5f;
    }
};

TEST_F(Vst2RealPluginTest, ThreeBandEqThroughOurHostSoundsLikeTheEffectDrivenDirectly) {
    if (!std::filesystem::exists(EQ))
        GTEST_SKIP() << "dpf-plugins-vst is not installed";
    Vst2PluginInstance* instance = create(EQ);
    ASSERT_NE(instance, nullptr);
    AEffect* direct = directEffect(EQ);
    AEffect* hosted = instance->getEffect();
    // The loops below use one effect's count or indices on the other, so the counts must agree.
    ASSERT_EQ(hosted->numParams, direct->numParams);
    ASSERT_EQ(hosted->numOutputs, 2);
    float const values[] = {0.2f, 0.8f, 0.35f, 0.6f, 0.1f, 0.9f};
    start(instance);
    uint32_t seed = 7;
    float in[2][BLOCK];
    float out[2][BLOCK];
    float* ins[2] = {in[0], in[1]};
    float* outs[2] = {out[0], out[1]};
    for (int block = 0; block < 64; ++block) {
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < BLOCK; ++i)
                in[c][i] = noise(seed);
        onAudioThread(instance, [&](PluginAudioContext& context) {
            // Blocks 0 to 2 compare the default sound, later ones the changed sound. Offset 0
            // applies the values from the block's first sample, matching setParameter just before
            // the direct effect's processReplacing.
            if (block == 3) {
                // The records stay in the slot: later blocks apply the same values again, as the direct
                // effect keeps them.
                for (int p = 0; p < hosted->numParams && p < 6; ++p) {
                    PluginAutomationEvent* a = context.addAutomationInputEvent();
                    a->parameterIndex = static_cast<uint16_t>(p);
                    a->value = values[p];
                    a->sampleOffsetAndFlags = 0;
                }
            }
            for (int c = 0; c < 2; ++c)
                std::memcpy(context.getInputChannels()[c], in[c], sizeof in[c]);
            context.doProcessAudio(BLOCK, false, true);
            if (block == 3) {
                for (int p = 0; p < direct->numParams && p < 6; ++p)
                    direct->setParameter(direct, p, values[p]);
            }
            direct->processReplacing(direct, ins, outs, BLOCK);
            for (int c = 0; c < 2; ++c)
                ASSERT_EQ(std::memcmp(context.getOutputChannels()[c], out[c], sizeof out[c]), 0)
                    << "block " << block << " channel " << c;
        });
        // ASSERT_EQ inside the lambda leaves only the lambda, so onAudioThread still unbinds the
        // context; the loop has to be stopped here.
        if (HasFatalFailure())
            break;
    }

    // Names and displays are the plug-in's own.
    ASSERT_GT(instance->getParameterCount(), 0);
    for (auto const& info : instance->getParameters()) {
        // The expected name is the one from effGetParamName, unless effGetParameterProperties
        // supplies a non-empty label, cut to 63 characters.
        char name[256] = {};
        call(direct, effGetParamName, info->getIndex(), 0, name);
        VstParameterProperties properties{};
        if (call(direct, effGetParameterProperties, info->getIndex(), 0, &properties) == 1 && properties.label[0] != 0)
            std::snprintf(name, sizeof name, "%.63s", properties.label);
        EXPECT_EQ(info->getName().getStdString(), name) << info->getIndex();
        // Displays depend on the current values; both effects still hold the ones set in block 3.
        char display[256] = {};
        call(direct, effGetParamDisplay, info->getIndex(), 0, display);
        EXPECT_EQ(instance->getParameterDisplay(info.get()).getStdString(), display) << info->getIndex();
    }

    // A program file brings every value back.
    std::string const preset =
        (std::filesystem::temp_directory_path() / ("quenda-eq-" + std::to_string(getpid()) + ".fxp")).string();
    std::vector<float> before;
    for (int p = 0; p < hosted->numParams; ++p)
        before.push_back(hosted->getParameter(hosted, p));
    instance->savePreset(String(preset.c_str()));
    // 0.5 is none of the six values sent in block 3, so a load that changed nothing would show up
    // below.
    for (int p = 0; p < hosted->numParams; ++p)
        hosted->setParameter(hosted, p, 0.5f);
    instance->loadPreset(String(preset.c_str()));
    std::filesystem::remove(preset);
    for (int p = 0; p < hosted->numParams; ++p)
        EXPECT_EQ(hosted->getParameter(hosted, p), before[static_cast<size_t>(p)]) << p;
    close(direct);
}

// Largest absolute sample over the output channels of the current block; 0 means pure silence.
float peak(PluginAudioContext& context) {
    float peak = 0.0f;
    for (int c = 0; c < context.getNumOutputChannels(); ++c)
        for (int i = 0; i < context.getBlockSize(); ++i)
            peak = std::max(peak, std::fabs(context.getOutputChannels()[c][i]));
    return peak;
}

TEST_F(Vst2RealPluginTest, KarsIsSilentWithoutNotesSoundsAfterANoteOnAndFallsSilentAfterItsNoteOff) {
    if (!std::filesystem::exists(KARS))
        GTEST_SKIP() << "dpf-plugins-vst is not installed";
    Vst2PluginInstance* instance = create(KARS);
    ASSERT_NE(instance, nullptr);
    EXPECT_TRUE(instance->hasNoteInput());
    start(instance);
    // Returns the loudest peak of all the blocks and the peak of the last one. A non-zero status
    // is sent as one MIDI event in the first block; the instance keeps its state between calls, so
    // the note sounds on into the next call.
    auto play = [&](int blocks, uint8_t status) {
        float loudest = 0.0f;
        float last = 0.0f;
        for (int b = 0; b < blocks; ++b) {
            onAudioThread(instance, [&](PluginAudioContext& context) {
                // Clearing in each block keeps the note event to the first one.
                context.clearInputEvents();
                if (b == 0 && status != 0) {
                    PluginHostEvent* e = context.addInputEvent();
                    e->kind = PluginHostEvent::MIDI;
                    e->sampleOffset = 0;
                    e->data.midi[0] = status;
                    e->data.midi[1] = 60;
                    e->data.midi[2] = status == 0x90 ? 100 : 0;
                }
                context.doProcessAudio(BLOCK, false, true);
                last = peak(context);
                loudest = std::max(loudest, last);
            });
        }
        return std::make_pair(loudest, last);
    };
    // Before any note the silence must be exact. The note-on is judged by the loudest of its
    // blocks, the note-off by the last block alone, since a release may still sound at first: 2250
    // blocks of 64 samples at 48000 Hz last 3 seconds.
    EXPECT_EQ(play(20, 0).first, 0.0f);
    EXPECT_GT(play(100, 0x90).first, 0.01f);
    // Three seconds after the note-off.
    EXPECT_LT(play(2250, 0x80).second, 1e-6f);
}

} // namespace
