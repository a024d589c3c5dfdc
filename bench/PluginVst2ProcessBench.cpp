// One block through a real VST 2 plug-in (Debian dpf-plugins-vst's 3BandEQ) by way of our adapter's
// doProcess, with 256 MIDI records and 1,000 automation records in the slot, against processReplacing
// called directly on a second effect of the same module (alone, and after the same 1,000 setParameter
// calls). 64, 256 and 1,024 frames. Needs an X display for the plug-in host (run it under xvfb-run).
#include "src/main/cpp/plugin/LocalPluginHostProxy.h"
#include "src/main/cpp/plugin/PluginAudioContext.h"
#include "src/main/cpp/plugin/PluginAudioThreadContextManager.h"
#include "src/main/cpp/plugin/PluginHost.h"
#include "src/main/cpp/vst2/Vst2PluginInstance.h"

#include <benchmark/benchmark.h>

#include <dlfcn.h>
#include <filesystem>
#include <vector>

using base::core::SmartPtr;
using base::core::String;

namespace {

// Times one audio block by two routes at 48,000 Hz. BM_Vst2DoProcess creates an instance in the
// shared host from setup() and processes through its audio context, while runDirect() drives a
// bare AEffect from directEffect(). Both set the sample rate and block size before processing
// starts, and stop processing before they destroy the instance or close the effect. The host lasts
// for the whole process; instances and effects are made anew for each run.
constexpr char const* EQ = "/usr/lib/vst/3BandEQ-vst.so";
constexpr int AUTOMATION_RECORDS = 1000;
constexpr int MIDI_RECORDS = 256;

struct Setup {
    Setup() {
        PluginAudioThreadContextManager::init(1, true);
        host = new PluginHost(false);
        proxy = new LocalPluginHostProxy(host.get());
    }
    // Takes things down in dependency order: the instances while their host still exists, then the
    // proxy, which was built on the host's pointer, then the host, and the thread contexts last.
    ~Setup() {
        // A separate list of pointers, so the loop does not walk the registry while instances are
        // being destroyed.
        std::vector<PluginInstance*> const instances = host->getPluginInstanceRegistry().getAllObjects();
        for (PluginInstance* instance : instances)
            host->destroyPluginInstance(instance);
        proxy = nullptr;
        host = nullptr;
        PluginAudioThreadContextManager::shutdown();
    }
    SmartPtr<PluginHost> host;
    SmartPtr<LocalPluginHostProxy> proxy;
    // Counts up across runs, so no two instances created in the shared host are given the same id.
    int nextId = 1;
};

Setup& setup() {
    static Setup s;
    return s;
}

// Returns null if the module cannot be loaded or exports no "main". Otherwise the effect is open,
// configured and switched on, and the caller has to stop and close it. The module stays loaded,
// because the effect's code lives in it.
AEffect* directEffect(int frames) {
    void* module = dlopen(EQ, RTLD_NOW);
    void* entry = module != nullptr ? dlsym(module, "main") : nullptr;
    if (entry == nullptr)
        return nullptr;
    AEffect* effect = reinterpret_cast<Vst2EntryProc>(entry)(&Vst2PluginInstance::vstAudioMasterCallback);
    effect->dispatcher(effect, effOpen, 0, 0, nullptr, 0.0f);
    // The rate and block size are set while the effect is still switched off; effMainsChanged with
    // value 1 then turns it on.
    effect->dispatcher(effect, effSetSampleRate, 0, 0, nullptr, 48000.0f);
    effect->dispatcher(effect, effSetBlockSize, 0, frames, nullptr, 0.0f);
    effect->dispatcher(effect, effMainsChanged, 0, 1, nullptr, 0.0f);
    effect->dispatcher(effect, effStartProcess, 0, 0, nullptr, 0.0f);
    return effect;
}

float automationValue(int i) {
    // Repeats every 100 records, from 0.00 to 0.99: record 250 gets 0.5.
    return static_cast<float>(i % 100) / 100.0f;
}

void BM_Vst2DoProcess(benchmark::State& state) {
    if (!std::filesystem::exists(EQ)) {
        state.SkipWithError("dpf-plugins-vst is not installed");
        return;
    }
    int const frames = static_cast<int>(state.range(0));
    Setup& s = setup();
    s.host->setSampleRateAndBlockSize(48000, frames);
    PluginInstance* instance = s.host->createPluginInstance(s.nextId++, PluginApiType::Vst2, String(EQ), String());
    instance->prepareBeforeGettingInstanceReply();
    instance->setPluginHostProxyHandler(s.host->getPluginHostProxyHandler());
    PluginAudioContext* context = instance->getAudioContext();
    // The divisor that spreads the automation records over the parameters, so it must not be zero.
    int const params = static_cast<Vst2PluginInstance*>(instance)->getEffect()->numParams;
    context->beginCallsFromAudioThread(0);
    context->doStartProcessing();
    // The slot outlives the instance: a later run of this function finds the records already there.
    context->clearInputEvents();
    for (int i = 0; i < MIDI_RECORDS; ++i) {
        PluginHostEvent* e = context->addInputEvent();
        e->kind = PluginHostEvent::MIDI;
        // Wraps within the block: with 64 frames, record 64 is back at offset 0 and each offset
        // gets four records; with 1,024 frames the records use offsets 0 to 255.
        e->sampleOffset = static_cast<uint16_t>(i % frames);
        // A note-on for the first MIDI channel with velocity 100; over 256 records each of the 128
        // keys is struck twice.
        e->data.midi[0] = 0x90;
        e->data.midi[1] = static_cast<uint8_t>(i % 128);
        e->data.midi[2] = 100;
    }
    // Only tops the records up to 1,000, so those already there keep the offsets of the run that
    // wrote them. The sizes are registered in ascending order: offsets written for 64 frames are
    // below 64 and also fit the larger blocks.
    for (int i = context->getNumAutomationEvents(); i < AUTOMATION_RECORDS; ++i) {
        PluginAutomationEvent* a = context->addAutomationInputEvent();
        a->parameterIndex = static_cast<uint16_t>(i % params);
        a->value = automationValue(i);
        a->sampleOffsetAndFlags = static_cast<uint16_t>(i % frames);
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(context->doProcessAudio(static_cast<unsigned>(frames), false, true));
    context->doStopProcessing();
    context->endCallsFromAudioThread();
    s.host->destroyPluginInstance(instance);
}

void runDirect(benchmark::State& state, bool automate) {
    if (!std::filesystem::exists(EQ)) {
        state.SkipWithError("dpf-plugins-vst is not installed");
        return;
    }
    int const frames = static_cast<int>(state.range(0));
    AEffect* effect = directEffect(frames);
    if (effect == nullptr) {
        state.SkipWithError("3BandEQ has no entry point");
        return;
    }
    // One allocation holds two input and two output channels. With 256 frames the inputs start at
    // 0 and 256, the outputs at 512 and 768.
    std::vector<float> buffers(4 * static_cast<size_t>(frames), 0.1f);
    float* inputs[2] = {&buffers[0], &buffers[static_cast<size_t>(frames)]};
    float* outputs[2] = {&buffers[2 * static_cast<size_t>(frames)], &buffers[3 * static_cast<size_t>(frames)]};
    for (auto _ : state) {
        if (automate) {
            // Uses the same parameter order and values as the automation records in
            // BM_Vst2DoProcess, and sets them again before every block, inside the timed loop.
            for (int i = 0; i < AUTOMATION_RECORDS; ++i)
                effect->setParameter(effect, i % effect->numParams, automationValue(i));
        }
        effect->processReplacing(effect, inputs, outputs, frames);
        benchmark::ClobberMemory();
    }
    // Undoes directEffect() in reverse: stop, switch off, close. The effect must not be used after
    // effClose.
    effect->dispatcher(effect, effStopProcess, 0, 0, nullptr, 0.0f);
    effect->dispatcher(effect, effMainsChanged, 0, 0, nullptr, 0.0f);
    effect->dispatcher(effect, effClose, 0, 0, nullptr, 0.0f);
}

void BM_Vst2DirectProcessReplacing(benchmark::State& state) {
    runDirect(state, false);
}

void BM_Vst2DirectWithSetParameter(benchmark::State& state) {
    runDirect(state, true);
}

} // namespace

// The argument is the block size in frames, read as state.range(0).
BENCHMARK(BM_Vst2DoProcess)->Arg(64)->Arg(256)->Arg(1024);
BENCHMARK(BM_Vst2DirectProcessReplacing)->Arg(64)->Arg(256)->Arg(1024);
BENCHMARK(BM_Vst2DirectWithSetParameter)->Arg(64)->Arg(256)->Arg(1024);
