// One block through our logging VST 3 module (the plug-in host tests' LoggingTest.vst3, which reads every
// event and parameter queue it is given) by way of the adapter's doProcess, with 256 MIDI note records
// and 1,000 automation records of 16 parameters in the slot, against the processor's process called
// directly with the same ProcessData, its event list and parameter changes filled once beforehand.
// 64, 256 and 1,024 frames. Needs the module built (target vst3_logging) and an X display for the
// plug-in host (run it under xvfb-run).
#include "src/main/cpp/plugin/LocalPluginHostProxy.h"
#include "src/main/cpp/plugin/PluginAudioContext.h"
#include "src/main/cpp/plugin/PluginAudioThreadContextManager.h"
#include "src/main/cpp/plugin/PluginHost.h"
#include "src/main/cpp/test/plugins/vst3/Vst3TestModule.h"
#include "src/main/cpp/vst3/Vst3EventList.h"
#include "src/main/cpp/vst3/Vst3ParameterChanges.h"
#include "src/main/cpp/vst3/Vst3PluginInstance.h"

#include <benchmark/benchmark.h>

#include <dlfcn.h>
#include <filesystem>
#include <string>
#include <vector>

using base::core::SmartPtr;
using base::core::String;

namespace {

// Measures what the adapter adds around a plug-in's process call by timing both calls on instances
// prepared the same way, with the same records. A single Setup, made on first use, holds the
// plug-in host and the module's test state for all runs. A run calls start, which creates an
// instance, starts it and fills its slot once, then loops over its timed call and ends with stop.
// When start returns null, the run must leave without calling stop.
constexpr char const* CLASS_ID = "5E9A0001111122223333444455556666";
constexpr int AUTOMATION_RECORDS = 1000;
constexpr int MIDI_RECORDS = 256;
constexpr int PARAMETERS = 16;

std::string bundle() {
    return std::string(QUENDA_TEST_PLUGIN_DIR) + "LoggingTest.vst3";
}

struct Setup {
    Setup() {
        PluginAudioThreadContextManager::init(1, true);
        host = new PluginHost(false);
        proxy = new LocalPluginHostProxy(host.get());
        // Opening the module here reaches its test state before any instance exists. On failure
        // state stays null, which start checks.
        void* module = dlopen((bundle() + "/Contents/x86_64-linux/LoggingTest.so").c_str(), RTLD_NOW);
        if (module == nullptr)
            return;
        state = reinterpret_cast<Vst3TestStateProc>(dlsym(module, "testState"))();
        state->parameterCount = PARAMETERS;
        for (int i = 0; i < PARAMETERS; ++i)
            state->parameters[i] = Vst3TestParameter{100u + static_cast<uint32_t>(i), 1, 0, 0, 0.0, "P"};
    }
    ~Setup() {
        std::vector<PluginInstance*> const instances = host->getPluginInstanceRegistry().getAllObjects();
        for (PluginInstance* instance : instances)
            host->destroyPluginInstance(instance);
        // Members are destroyed only after this body, so both references are dropped by hand, the
        // proxy first since it was built on the host, to have them gone before the shutdown below.
        proxy = nullptr;
        host = nullptr;
        PluginAudioThreadContextManager::shutdown();
    }
    SmartPtr<PluginHost> host;
    SmartPtr<LocalPluginHostProxy> proxy;
    Vst3TestState* state = nullptr;
    int nextId = 1;
};

Setup& setup() {
    static Setup s;
    return s;
}

// The input events lie INPUT_EVENTS_OFFSET bytes into the slot, so stepping back by that much
// gives the slot's start, from which offset picks out an int32 count. The reference lets fill
// write it.
int32_t& slotCount(PluginAudioContext& context, size_t offset) {
    auto* slot = reinterpret_cast<char*>(context.getInputEvents()) - PluginAudioThreadContext::INPUT_EVENTS_OFFSET;
    return *reinterpret_cast<int32_t*>(slot + offset);
}

void fill(PluginAudioContext& context, int frames) {
    slotCount(context, PluginAudioThreadContext::INPUT_EVENT_COUNT_OFFSET) = 0;
    slotCount(context, PluginAudioThreadContext::AUTOMATION_EVENT_COUNT_OFFSET) = 0;
    for (int i = 0; i < MIDI_RECORDS; ++i) {
        PluginHostEvent* e = context.addInputEvent();
        *e = PluginHostEvent{};
        e->kind = PluginHostEvent::MIDI;
        // With 64 frames the offsets run from 0 to 63 four times; with 256 or 1,024 each record
        // has its own frame, 0 to 255.
        e->sampleOffset = static_cast<uint16_t>(i % frames);
        e->data.midi[0] = 0x90;
        e->data.midi[1] = static_cast<uint8_t>(i % 128);
        e->data.midi[2] = 100;
    }
    for (int i = 0; i < AUTOMATION_RECORDS; ++i) {
        PluginAutomationEvent* a = context.addAutomationInputEvent();
        a->parameterIndex = static_cast<uint16_t>(i % PARAMETERS);
        a->value = static_cast<float>(i % 100) / 100.0f;
        // Sixteen records in a row, one per parameter, share a frame: records 0 to 15 sit at 0, 16
        // to 31 at 1, and the last, 999, is parameter 7 at 62. That stays below the smallest block
        // of 64, so the remainder never wraps and each parameter's points rise in time.
        a->sampleOffsetAndFlags = static_cast<uint16_t>((i / PARAMETERS) % frames);
    }
}

Vst3PluginInstance* start(benchmark::State& state, int frames) {
    Setup& s = setup();
    if (s.state == nullptr || !std::filesystem::exists(bundle())) {
        state.SkipWithError("the logging VST 3 module is not built");
        return nullptr;
    }
    s.host->setSampleRateAndBlockSize(48000, frames);
    PluginInstance* instance =
        s.host->createPluginInstance(s.nextId++, PluginApiType::Vst3, String(bundle().c_str()), String(CLASS_ID));
    instance->prepareBeforeGettingInstanceReply();
    instance->setPluginHostProxyHandler(s.host->getPluginHostProxyHandler());
    PluginAudioContext* context = instance->getAudioContext();
    context->beginCallsFromAudioThread(0);
    context->doStartProcessing();
    fill(*context, frames);
    return static_cast<Vst3PluginInstance*>(instance);
}

void stop(Vst3PluginInstance* instance) {
    PluginAudioContext* context = instance->getAudioContext();
    context->doStopProcessing();
    context->endCallsFromAudioThread();
    setup().host->destroyPluginInstance(instance);
}

void BM_Vst3DoProcess(benchmark::State& state) {
    int const frames = static_cast<int>(state.range(0));
    Vst3PluginInstance* instance = start(state, frames);
    if (instance == nullptr)
        return;
    for (auto _ : state)
        benchmark::DoNotOptimize(instance->doProcess(static_cast<unsigned>(frames), true, true));
    stop(instance);
}

void BM_Vst3DirectProcess(benchmark::State& state) {
    int const frames = static_cast<int>(state.range(0));
    Vst3PluginInstance* instance = start(state, frames);
    if (instance == nullptr)
        return;
    PluginAudioContext* context = instance->getAudioContext();
    auto* native = static_cast<Vst3NativeAudioContext*>(context->getNativeAudioContext());
    // The same ProcessData, its lists filled once as doProcess fills them.
    Steinberg::Vst::ProcessData data = native->getProcessData();
    // data is a copy, so the changes below leave the adapter's own ProcessData alone, while the
    // pointers it took over still lead to the same buffers.
    data.numSamples = frames;
    auto* events = new Vst3EventList;
    for (int i = 0; i < context->getNumInputEvents(); ++i)
        instance->addHostEvent(*events, context->getInputEvents()[i], static_cast<unsigned>(frames));
    auto* changes = new Vst3ParameterChanges;
    // By the VST 3 contract addParameterData returns the existing queue for an id already present,
    // so the 1,000 records end up in 16 queues of 62 or 63 points. index only receives positions
    // and is not read.
    for (int i = 0; i < context->getNumAutomationEvents(); ++i) {
        PluginAutomationEvent const& a = context->getAutomationEvents()[i];
        Steinberg::int32 index = 0;
        Steinberg::Vst::IParamValueQueue* queue =
            changes->addParameterData(instance->getParameterIds()[a.parameterIndex], index);
        (void)queue->addPoint(a.sampleOffsetAndFlags & PluginAutomationEvent::SAMPLE_OFFSET_MASK, a.value, index);
    }
    data.inputEvents = events;
    data.inputParameterChanges = changes;
    data.outputEvents = nullptr;
    Steinberg::Vst::IAudioProcessor* processor = instance->getVstAudioProcessor();
    for (auto _ : state)
        benchmark::DoNotOptimize(processor->process(data));
    // The lists are reference counted, so they are let go with release and not delete, and only
    // after the last process call that reads them.
    changes->release();
    events->release();
    stop(instance);
}

} // namespace

BENCHMARK(BM_Vst3DoProcess)->Arg(64)->Arg(256)->Arg(1024);
BENCHMARK(BM_Vst3DirectProcess)->Arg(64)->Arg(256)->Arg(1024);
