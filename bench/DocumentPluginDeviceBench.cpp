// One chunk (128 stereo frames) of the plug-in device contents' node, MPE on 15 member channels (every
// note's pitch, pan, timbre and pressure moving in every chunk) and 1,000 parameters automated (a new
// value for each in every chunk), around a pass-through plug-in: in process (a direct call) and through a
// worker pipe (the process command answered by a forked process, as a host's worker thread does). The
// peer: a native device node of the same I/O (stereo audio, notes) around contents that add 1 to their
// input. Not run by CI.
#include "base/core/NamedPipe.h"
#include "base/core/Process.h"
#include "base/core/SharedResourceName.h"
#include "base/core/StringBuilder.h"
#include "base/core/TextEncoding.h"
#include "bench/DocumentBenchSupport.h"
#include "model-gen/mavro_core/DeviceClass.h"
#include "model-gen/mavro_core/DeviceEnabledValueAtomClass.h"
#include "model-gen/mavro_core/NativeDeviceClass.h"
#include "model-gen/mavro_core/Vst2PluginDeviceContentsClass.h"
#include "model-gen/test/DeviceContentsTestSupport.h"
#include "src/main/cpp/NodeManager.h"
#include "src/main/cpp/core/Arguments.h"
#include "src/main/cpp/dsp/AudioBuffer.h"
#include "src/main/cpp/plugin/PluginAudioContext.h"
#include "src/main/cpp/plugin/PluginIOState.h"
#include "src/main/cpp/plugin/RemotePluginHostProxy.h"
#include "src/main/cpp/port/AudioOutport.h"
#include "src/main/cpp/port/EventOutport.h"
#include "src/main/cpp/test/EngineTestSupport.h"
#include "src/main/cpp/test/NodeManagerTestSupport.h"
#include "src/main/model-cpp/device/DeviceEnabledValueAtom.h"
#include "src/main/model-cpp/device/DeviceNode.h"
#include "src/main/model-cpp/device/NativeDevice.h"
#include "src/main/model-cpp/device/PluginDeviceContentsNode.h"
#include "src/main/model-cpp/device/Vst2PluginDeviceContents.h"

#include <benchmark/benchmark.h>

#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <string>

namespace {

using base::core::SmartPtr;
using base::core::String;
constexpr unsigned FRAMES = devicetest::BLOCK;
constexpr int PARAMETERS = 1000;
// An MPE zone has at most 15 member channels, so with 15 held notes each can have a channel to
// itself.
constexpr int MPE_NOTES = 15;

// A pass-through plug-in of two inputs and two outputs; optionally each call also crosses a worker pipe.
class PassThroughContext : public PluginAudioContext {
public:
    PassThroughContext(PluginIOState const* state, PluginAudioThreadProxy* worker)
        : PluginAudioContext(1024, state), mWorker(worker) {}
    void doStartProcessing() override {}
    // The audio is copied here in both modes. The pipe carries only the command and a 32-bit
    // answer, so the two plug-in rows differ by the round trip and not by the copying. A failed
    // round trip gives -1, but the copy still takes place.
    int doProcessAudio(unsigned frames, bool, bool) override {
        int32_t result = 0;
        if (mWorker != nullptr && !mWorker->processAudio(0, 1, int32_t(frames), false, true, result))
            result = -1;
        // Two channels, matching the two-channel input and output buses that pluginDeviceChunk
        // adds to the I/O state.
        for (int c = 0; c < 2; ++c)
            std::memcpy(getOutputChannels()[c], getInputChannels()[c], frames * sizeof(float));
        return result;
    }
    void doStopProcessing() override {}

private:
    // Not owned, and null for the in-process row. The caller holds the reference for the whole
    // run.
    PluginAudioThreadProxy* mWorker;
};

// A parameter node that has a new value in every chunk, as one under automation does.
class AutomatedParameter : public mvr::core::EngineObjectNode {
public:
    AutomatedParameter(mvr::core::PluginDeviceContentsNode* contents, int index)
        : EngineObjectNode(nullptr), mContents(contents), mIndex(index) {}
    engine::Outport* getOutport(unsigned int) override { return nullptr; }
    void connectInport(unsigned int, engine::Outport const*) override {}
    void onMessage(unsigned int, engine::Arguments const*) override {}
    // Binds processf to this object. configureProcessFunc has to be called on each parameter
    // before the contents node first processes it, as pluginDeviceChunk does ahead of adding the
    // child.
    engine::ProcessableAndProcessFunc chooseProcessFunc(engine::ProcessableOptions*) override {
        return engine::ProcessableAndProcessFunc::of(this, &AutomatedParameter::processf);
    }
    void processf(engine::Context const*) {
        // The value climbs in steps of 0.01 to just past 0.9 and then drops to 0. Two calls in a
        // row therefore never send the same value, so a parameter cannot be passed over as
        // unchanged.
        mValue = mValue > 0.9f ? 0.0f : mValue + 0.01f;
        mContents->sendParameterValueToPlugin(0, mIndex, mValue, false);
    }

private:
    mvr::core::PluginDeviceContentsNode* mContents;
    int mIndex;
    float mValue = 0;
};

// The child's side of the pipe. It answers commands until END arrives or a pipe call throws, and
// then leaves with _exit. Returning would let the forked copy run on through the parent's
// benchmark code, and a normal exit would run the exit handlers and flush the output buffers
// inherited from the parent.
[[noreturn]] void serveWorker(String const& name) {
    SmartPtr<base::core::NamedPipe> pipe =
        base::core::NamedPipe::connectToServer(name, base::core::TextEncoding::getUTF8(), true, true);
    // Room for the longest command: one byte for the kind and the 14 that follow it for PROCESS.
    uint8_t command[15];
    try {
        for (;;) {
            // The kind is read alone because it decides how much follows: nothing for END, 14
            // bytes for PROCESS and 8 for other commands. Reading a wrong length would shift each
            // later command in the stream.
            pipe->getInputStream()->readReqBytes(command, 1);
            if (command[0] == PluginAudioThreadProxy::END)
                break;
            pipe->getInputStream()->readReqBytes(command + 1, command[0] == PluginAudioThreadProxy::PROCESS ? 14 : 8);
            if (command[0] == PluginAudioThreadProxy::PROCESS) {
                // Only PROCESS is answered. The zero is what the parent receives as its result,
                // and without the flush it could stay buffered here while the parent waits for it.
                pipe->getOutputStream()->writeInt32(0);
                pipe->getOutputStream()->flush();
            }
        }
    } catch (...) {
    }
    _exit(0);
}

struct Inputs {
    Inputs() {
        // A ramp that repeats every 64 samples, from -0.5 up to 63/64 - 0.5 = 0.484375. It is
        // written once, so the plug-in rows and the native row are fed the same audio.
        for (unsigned i = 0; i < 2 * FRAMES; ++i)
            audio.getBuffer()->data()[i] = float(i % 64) / 64.0f - 0.5f;
        audio.getBuffer()->afterWrite(false);
    }
    engine::AudioOutport audio{FRAMES, 2};
    engine::EventOutport notes{12, 256};
};

// The held MPE notes' expressions of one chunk: pitch, pan, timbre and pressure of every note, moving.
void writeExpressions(engine::EventOutport& notes, uint64_t chunk) {
    auto* buffer = static_cast<engine::EventBuffer<engine::NoteEvent>*>(notes.getEventBuffer());
    // Each chunk replaces the events of the one before. Without the clear, 60 more events (15
    // notes with 4 expressions) would pile up per chunk; on the first call it also removes the
    // note-ons.
    buffer->clear();
    // The phase repeats every 100 chunks. At chunk 25 it is 0.25, which gives a transposition of 2
    // * 0.25 - 1 = -0.5 and 0.25 for pan, timbre and pressure.
    float const phase = float(chunk % 100) / 100.0f;
    for (int n = 0; n < MPE_NOTES; ++n) {
        for (int32_t type : {engine::NoteEvent::TRANSPOSE, engine::NoteEvent::PAN, engine::NoteEvent::TIMBRE,
                             engine::NoteEvent::PRESSURE}) {
            engine::NoteEvent event;
            event.type = type;
            event.channel = 0;
            // The same keys, 40 to 54, as the notes started in pluginDeviceChunk. All notes are on
            // channel 0 here, so the key alone tells them apart.
            event.key = 40 + n;
            event.transition.value = type == engine::NoteEvent::TRANSPOSE ? 2.0f * phase - 1.0f : phase;
            buffer->addEvent(event);
        }
    }
}

// Builds the contents node around the pass-through plug-in, times its chunks and takes everything
// down again. With throughPipe a forked child answers the process commands; otherwise worker stays
// null and child stays -1, which the teardown relies on. The inner scope ends before the context
// manager is shut down, so that the node, the pipes and the engine are gone by then.
void pluginDeviceChunk(benchmark::State& state, bool throughPipe) {
    documentbench::model();
    nodetest::ensurePools();
    // Copied into a string, because the setenv below may invalidate the pointer that getenv
    // returned.
    std::string const user = std::getenv("USER") != nullptr ? std::getenv("USER") : "";
    // The process id makes the value differ between runs at the same time. It is set before the
    // context manager starts and stays until the shared memory is unlinked.
    setenv("USER", ("quenda-bench-pd-" + std::to_string(getpid())).c_str(), 1);
    PluginAudioThreadContextManager::init(1, true);
    {
        engine::test::TestEngine engine{FRAMES, 48000.0};
        SmartPtr<base::core::NamedServerPipe> server;
        SmartPtr<base::core::NamedPipe> connection;
        SmartPtr<PluginAudioThreadProxy> worker;
        pid_t child = -1;
        if (throughPipe) {
            String const name(base::core::StringBuilder("quenda/engine/plugin-device-bench") +
                              base::core::getProcessId() + "/worker0");
            // The name is built and the server pipe created before the fork, so the child knows
            // the name and finds the pipe already there when it connects.
            server = base::core::NamedServerPipe::create(name, true, true);
            child = fork();
            if (child == 0)
                serveWorker(name);
            connection = server->waitForClientToConnect(base::core::TextEncoding::getUTF8());
            worker = new PluginAudioThreadProxy(server.get(), 0, connection.get());
        }
        SmartPtr<PluginIOState> io(new PluginIOState);
        io->addInputBus(new PluginAudioBus(String("in"), 0, 2));
        io->addOutputBus(new PluginAudioBus(String("out"), 0, 2));
        auto* plugin = new PassThroughContext(io.get(), worker.get());
        plugin->incrementRefCount();
        // The temporary from withDefaults lives until the end of the statement, so the object
        // stays alive until contents holds a reference of its own.
        base::core::SmartPtr<mvr::core::Vst2PluginDeviceContents> contents(
            static_cast<mvr::core::Vst2PluginDeviceContents*>(
                documentbench::withDefaults(mvr::core::Vst2PluginDeviceContentsClass::getInstance()).get()));
        auto node = std::make_unique<mvr::core::PluginDeviceContentsNode>(contents.get());
        // Delivers a message directly on this thread, without a queue. It takes over the
        // arguments: onMessage only reads them, and they are deleted as soon as it returns.
        auto send = [&](unsigned int message, engine::Arguments* arguments) {
            node->onMessage(message, arguments);
            delete arguments;
        };
        send(mvr::core::PluginDeviceContents::SET_HOST_PROXY,
             engine::Arguments::createWithPointer(nullptr)->addPointer(plugin)->addBool(false));
        send(mvr::core::PluginDeviceContents::SET_MAIN_INPUT_CHANNELS, engine::Arguments::createWithInt(0, 1));
        send(mvr::core::PluginDeviceContents::SET_FORCE_MPE, engine::Arguments::createWithBool(true));
        send(mvr::core::PluginDeviceContents::SET_AUTO_SUSPEND, engine::Arguments::createWithInt(0));
        // The vector owns the parameter nodes, while the contents node gets plain pointers. The
        // loop index serves both as the parameter's index in the plug-in and as its position among
        // the children.
        std::vector<std::unique_ptr<AutomatedParameter>> parameters;
        for (int i = 0; i < PARAMETERS; ++i) {
            parameters.emplace_back(new AutomatedParameter(node.get(), i));
            parameters.back()->configureProcessFunc();
            node->doAddChildNode(mvr::core::PluginDeviceContents::PARAMETERS, parameters.back().get(), size_t(i));
        }
        Inputs inputs;
        node->connectInport(0, &inputs.audio);
        node->connectInport(1, &inputs.notes);
        node->setDeviceInputHasRelevantData(true, true);
        node->setDeviceActive(true);
        node->startProcessing();
        engine::Context* context = engine.context();
        // The notes go on once; then only their expressions move.
        auto* buffer = static_cast<engine::EventBuffer<engine::NoteEvent>*>(inputs.notes.getEventBuffer());
        for (int n = 0; n < MPE_NOTES; ++n) {
            engine::NoteEvent on;
            on.key = 40 + n;
            on.transition.value = 0.8f;
            buffer->addEvent(on);
        }
        // An untimed chunk. It has to come before the loop because the first writeExpressions
        // clears the buffer and the note-ons with it. It also keeps the work of a first chunk out
        // of the figures.
        node->processf(context);
        uint64_t chunk = 0;
        int automation = 0;
        for (auto _ : state) {
            writeExpressions(inputs.notes, ++chunk);
            context->incrementIteration();
            // Called directly, so this node needs no configureProcessFunc; the native row goes
            // through process and does.
            node->processf(context);
            automation = plugin->getNumAutomationEvents();
            benchmark::DoNotOptimize(node->getOutport(0));
        }
        // Guards the figure: a row in which parameters got lost would look faster than it is. The
        // plug-in takes at most MAX_AUTOMATION_EVENTS per chunk, so the expected count is the
        // smaller of that limit and 1,000. The number checked is the one from the last timed
        // chunk.
        if (automation != std::min(PARAMETERS, PluginAudioContext::MAX_AUTOMATION_EVENTS))
            state.SkipWithError("not every parameter reached the plug-in");
        state.counters["automation events"] = automation;
        state.counters["MIDI events"] = plugin->getNumInputEvents();
        // The children are detached while both sides still exist, since the contents node holds
        // plain pointers to nodes that the vector owns.
        node->doClearChildNodes(mvr::core::PluginDeviceContents::PARAMETERS);
        node.reset();
        // The shutdown has to come before waitpid. The child leaves its loop only on END or a
        // failing pipe call, so waiting for it first would block for good.
        if (worker)
            worker->shutdown();
        if (child > 0)
            waitpid(child, nullptr, 0);
    }
    PluginAudioThreadContextManager::shutdown();
    // The name is computed while USER still has the value set above; the old value is put back
    // only afterwards.
    shm_unlink(base::core::getSharedResourceName(String("quenda-plugin-audio")).c_str());
    setenv("USER", user.c_str(), 1);
}

void BM_PluginDeviceChunkInProcess(benchmark::State& state) {
    pluginDeviceChunk(state, false);
}
BENCHMARK(BM_PluginDeviceChunkInProcess);

void BM_PluginDeviceChunkThroughWorkerPipe(benchmark::State& state) {
    pluginDeviceChunk(state, true);
}
// Wall-clock time, because the child's work and the wait for its answer do not show up in this
// process's CPU time.
BENCHMARK(BM_PluginDeviceChunkThroughWorkerPipe)->UseRealTime();

// The native peer gets the same audio and the same 60 expression events per chunk from Inputs and
// writeExpressions, but has no automated parameters. The engine is marked present before the model
// objects are made and absent only after the node's scope has ended.
void BM_NativeDeviceChunkSameIo(benchmark::State& state) {
    documentbench::model();
    nodetest::ensurePools();
    mvr::core::NodeManager::setEnginePresent(true);
    engine::test::TestEngine engine{FRAMES, 48000.0};
    base::core::SmartPtr<mvr::core::NativeDevice> device(static_cast<mvr::core::NativeDevice*>(
        documentbench::withDefaults(mvr::core::NativeDeviceClass::getInstance()).get()));
    base::core::SmartPtr<mvr::core::DeviceEnabledValueAtom> enabled(static_cast<mvr::core::DeviceEnabledValueAtom*>(
        documentbench::withDefaults(mvr::core::DeviceEnabledValueAtomClass::getInstance()).get()));
    // The enabled atom is attached to the device and switched on before the node is built from
    // that device.
    mvr::core::DeviceClass::getInstance()->getEnabledRelationshipDefinition()->initValue(device.get(), enabled.get());
    enabled->doSetValue(true);
    Inputs inputs;
    // Declared outside the node's scope, because the node is only handed its address and must not
    // outlive it.
    devicetest::AddingContents contents;
    {
        auto node = std::make_unique<mvr::core::NativeDeviceNode>(device.get(), true, true);
        node->init();
        node->afterInit();
        std::unique_ptr<engine::Arguments> pointer(engine::Arguments::createWithPointer(&contents));
        node->onMessage(mvr::core::DeviceNode::DEVICE_CONTENTS_MESSAGE, pointer.get());
        node->connectInport(0, &inputs.audio);
        node->connectInport(1, &inputs.notes);
        node->setDeviceInputHasRelevantData(true, true);
        // Chosen last, once the contents, both inputs and the relevance flags are in place, and
        // before the first call of process, which runs the chosen function.
        node->configureProcessFunc();
        engine::Context* context = engine.context();
        uint64_t chunk = 0;
        for (auto _ : state) {
            writeExpressions(inputs.notes, ++chunk);
            context->incrementIteration();
            node->process(context);
            benchmark::DoNotOptimize(node->getOutport(0));
        }
    }
    mvr::core::NodeManager::setEnginePresent(false);
}
BENCHMARK(BM_NativeDeviceChunkSameIo);

} // namespace
