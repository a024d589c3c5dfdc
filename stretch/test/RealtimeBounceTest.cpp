// The document's render queue bounced in real time: a test thread stands in for the device thread and
// drives the engine block by block while the real "Sample writer" thread writes the files, which soxi,
// sndfile-info and a python3 RIFF walker read back. The span, the latencies, the sample formats, the warp
// markers (against those of an offline render of the same span), cancelling, failures real and simulated,
// and the device thread's allocations.
#include "src/main/cpp/NodeManager.h"
#include "src/main/cpp/io/MediaManager.h"
#include "src/main/cpp/test/NodeManagerTestSupport.h"
#include "src/main/cpp/test/RealtimeAllocationHook.h"
#include "stretch/BounceProgressCallback.h"
#include "stretch/RealtimeBounceRenderTask.h"
#include "stretch/RealtimeBounceSampleBackgroundWriter.h"
#include "stretch/test/RenderTestSupport.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <sstream>
#include <sys/stat.h>
#include <thread>

namespace {

using namespace rendertest;
using mvr::core::MavroDocument;
using mvr::core::MavroDocumentNode;
using mvr::core::NodeManager;
using mvr::core::RenderingTask;
using Request = SentRequests::Request;

constexpr unsigned BLOCK = 256;
// One quarter note at 120 bpm and 48 kHz.
constexpr int ONE_BEAT_FRAMES = 24000;

// The transport model learns of the start position when the bounce starts the transport.
Request transportAtStart() {
    return {"double_value_change_request object_id=50 property_id=2839 value=0.0"};
}

// The interleaved samples as libsndfile reads them (a float file's values as they are, beyond 1 too).
std::vector<float> sndfileSamples(std::string const& path) {
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (file == nullptr)
        return {};
    std::vector<float> samples(size_t(info.frames) * size_t(info.channels));
    sf_readf_float(file, samples.data(), info.frames);
    sf_close(file);
    return samples;
}

// The (beats, seconds) pairs of the "QNWM" chunk, found by walking the RIFF chunks in python3.
std::vector<std::pair<double, double>> riffWarpMarkers(std::string const& path) {
    std::string const script = "import struct,sys\n"
                               "d=open(sys.argv[1],'rb').read()\n"
                               "p=12\n"
                               "while p+8<=len(d):\n"
                               "  i,n=d[p:p+4],struct.unpack('<I',d[p+4:p+8])[0]\n"
                               "  if i==b'QNWM':\n"
                               "    c=struct.unpack('<i',d[p+12:p+16])[0]\n"
                               "    for k in range(c):\n"
                               "      print(repr(struct.unpack('<dd',d[p+16+16*k:p+32+16*k])))\n"
                               "  p+=8+n+(n&1)\n";
    std::istringstream lines(run("python3 -c \"" + script + "\" '" + path + "'"));
    std::vector<std::pair<double, double>> markers;
    std::string line;
    while (std::getline(lines, line)) {
        double beats = 0, seconds = 0;
        if (std::sscanf(line.c_str(), "(%lf, %lf)", &beats, &seconds) == 2)
            markers.emplace_back(beats, seconds);
    }
    return markers;
}

// (beats, seconds) of the "add_warp_marker" requests.
std::vector<std::pair<double, double>> sentMarkers(SentRequests const& sent) {
    std::vector<std::pair<double, double>> markers;
    for (Request const& request : sent.warpMarkers()) {
        if (request.size() < 3)
            continue;
        auto value = [](std::string const& line) { return std::stod(line.substr(line.find("value=") + 6)); };
        markers.emplace_back(value(request[1]), value(request[2]));
    }
    return markers;
}

// A source whose outport the device thread fills before every block: frame f of the bounce carries
// (f + 1) / 65536 on the left and its negation on the right, exact in a float file.
class RampNode : public mvr::core::EngineObjectNode {
public:
    RampNode() : EngineObjectNode(nullptr), mOutport(1024, 2) {}
    engine::Outport* getOutport(unsigned int index) override { return index == 0 ? &mOutport : nullptr; }
    void fill(int64_t firstFrame) {
        engine::AudioBuffer* buffer = mOutport.getBuffer();
        for (uint32_t f = 0; f < BLOCK; ++f) {
            float const v = float(firstFrame + f + 1) / 65536.0f;
            buffer->data()[2 * f] = v;
            buffer->data()[2 * f + 1] = -v;
        }
        buffer->afterWrite(false);
    }

private:
    engine::AudioOutport mOutport;
};

class RampObject : public mvr::core::EngineObject {
public:
    RampObject() {
        afterAllocation();
        initId(901);
        assignNodeCreatedInPlace(this, &mNode);
    }
    RampNode& node() { return mNode; }

private:
    RampNode mNode;
};

// The test engine with the bounce's real-time task; optionally counting the allocations of the task's
// hooks on the device thread after the first block.
class BounceEngine : public rootnodetest::TestEngine {
public:
    using TestEngine::TestEngine;

    engine::RealtimeRenderTask* createRealtimeRenderTask(std::vector<base::core::String> files,
                                                         std::vector<engine::AudioOutport const*> outports,
                                                         std::vector<int> latencies, RenderFinishedCallback* callback,
                                                         engine::SampleDescription::AudioBitDepth depth,
                                                         bool dither) override {
        if (refuseTask)
            return nullptr;
        auto* bounce = dynamic_cast<mvr::core::BounceProgressCallback*>(callback);
        if (bounce == nullptr)
            return nullptr;
        auto* task = new mvr::core::RealtimeBounceRenderTask(this, files, outports, latencies, bounce, depth, dither);
        return countAllocations ? new Counting(task, hookAllocations) : static_cast<engine::RealtimeRenderTask*>(task);
    }

    bool refuseTask = false;
    bool countAllocations = false;
    long hookAllocations = 0;

private:
    class Counting : public engine::RealtimeRenderTask {
    public:
        Counting(engine::RealtimeRenderTask* task, long& allocations) : mTask(task), mAllocations(allocations) {}
        void beforeProcess(engine::Context const* context) override {
            begin();
            mTask->beforeProcess(context);
            end();
        }
        bool afterProcess(engine::Context const* context) override {
            begin();
            bool const more = mTask->afterProcess(context);
            end();
            ++mBlocks;
            return more;
        }
        void prepareRendering() override { mTask->prepareRendering(); }
        void beforeRendering() override { mTask->beforeRendering(); }
        void afterRendering() override { mTask->afterRendering(); }
        void shutdown() override { mTask->shutdown(); }

    private:
        void begin() {
            if (mBlocks > 0)
                enginetest::startCountingAllocationsOnThisThread();
        }
        void end() {
            if (mBlocks > 0)
                mAllocations += enginetest::stopCountingAllocations();
        }
        std::unique_ptr<engine::RealtimeRenderTask> mTask;
        long& mAllocations;
        int mBlocks = 0;
    };
};

// The device thread: processes blocks while the engine renders in real time (or acknowledges a stop
// request), idle otherwise. beforeBlock(n) runs before the n-th block of a bounce.
class DeviceThread {
public:
    DeviceThread(BounceEngine& engine, std::function<void(int)> beforeBlock)
        : mEngine(engine), mBeforeBlock(std::move(beforeBlock)), mThread([this] { loop(); }) {}
    ~DeviceThread() { stop(); }
    void stop() {
        mStop.store(true);
        if (mThread.joinable())
            mThread.join();
    }
    int realtimeBlocks() const { return mRealtimeBlocks.load(); }

private:
    void loop() {
        while (!mStop.load()) {
            engine::Engine::State const state = mEngine.getState();
            if (state == engine::Engine::RenderingRealtime) {
                if (mBeforeBlock)
                    mBeforeBlock(mBlocksOfBounce);
                mEngine.process(BLOCK, 0);
                ++mBlocksOfBounce;
                mRealtimeBlocks.fetch_add(1);
            } else if (state == engine::Engine::StopRequested) {
                mEngine.process(BLOCK, 0);
            } else {
                mBlocksOfBounce = 0;
                std::this_thread::sleep_for(std::chrono::microseconds(50));
            }
        }
    }

    BounceEngine& mEngine;
    std::function<void(int)> mBeforeBlock;
    std::atomic<bool> mStop{false};
    std::atomic<int> mRealtimeBlocks{0};
    int mBlocksOfBounce = 0;
    std::thread mThread;
};

struct RealtimeBounce : ::testing::Test {
    static void SetUpTestSuite() { nodetest::ensurePools(); }

    RealtimeBounce() : RealtimeBounce(true) {}
    explicit RealtimeBounce(bool warmUp)
        : document(newDocumentWithTransport()), device(new rootnodetest::RecordingDevice(2)),
          engine(device.get(), BLOCK), source(new SourceObject(1.5f, -0.5f)) {
        node = static_cast<MavroDocumentNode*>(document->createEngineObjectNode());
        engine.setRootNode(node);
        engine.start();
        // A device has been playing before anyone bounces: the transport is past its first chunk.
        for (int i = 0; warmUp && i < 2; ++i)
            engine.process(BLOCK, 0);
    }
    ~RealtimeBounce() override {
        engine.stop();
        engine::MediaManager::setIsRealtime(false);
    }

    // The queue rendered with a node manager on the document's object-manager thread, as the engine
    // program has it; the device thread runs meanwhile.
    SmartPtr<SentRequests> renderQueue(std::function<void(int)> beforeBlock = {}) {
        DeviceThread deviceThread(engine, std::move(beforeBlock));
        SmartPtr<SentRequests> sent = sentWhile(document.get(), [&] {
            NodeManager manager(&engine, pindra::client::Client::get(document.get())->getObjectManager());
            NodeManager::setEnginePresent(true);
            NodeManager::setCurrent(&manager);
            manager.beginChange();
            document->askEngineToProcessRenderQueue();
            manager.endChange();
            NodeManager::setCurrent(nullptr);
            NodeManager::setEnginePresent(false);
        });
        // The engine lets the waiting render go inside the bounce's last block, before the device thread
        // has counted that block: the count is read once the thread has ended.
        deviceThread.stop();
        blocks = deviceThread.realtimeBlocks();
        return sent;
    }

    SmartPtr<RenderingTask> realTimeTask(int id,
                                         mvr::core::SampleBitDepth* depth = &mvr::core::SampleBitDepth::INT24_VALUE,
                                         bool dither = false) {
        TaskSpec spec;
        spec.startBeat = 0.0;
        spec.endBeat = 1.0;
        spec.realTime = true;
        spec.bitDepth = depth;
        spec.dither = dither;
        return addTask(document.get(), spec, id);
    }

    // Declared first: the engine (and the root node it owns) goes before the document.
    SmartPtr<MavroDocument> document;
    SmartPtr<rootnodetest::RecordingDevice> device;
    BounceEngine engine;
    MavroDocumentNode* node = nullptr;
    SmartPtr<SourceObject> source;
    TemporaryDirectory directory;
    int blocks = 0;
};

TEST_F(RealtimeBounce, OutputsOfEveryLatencyHoldExactlyTheSpanInEverySampleFormatAndEndTogether) {
    struct Case {
        mvr::core::SampleBitDepth* depth;
        bool dither;
        char const* bits;
        char const* encoding;
        float left; // the source's 1.5 as the file holds it
    };
    Case const cases[] = {
        {&mvr::core::SampleBitDepth::INT16_VALUE, false, "16", "Signed Integer PCM", 32767.0f / 32768.0f},
        {&mvr::core::SampleBitDepth::INT24_VALUE, false, "24", "Signed Integer PCM", 8388607.0f / 8388608.0f},
        {&mvr::core::SampleBitDepth::INT24_VALUE, true, "24", "Signed Integer PCM", 8388607.0f / 8388608.0f},
        {&mvr::core::SampleBitDepth::FLOAT32_VALUE, false, "32", "Floating Point PCM", 1.5f},
    };
    int id = 100;
    for (Case const& c : cases) {
        SCOPED_TRACE(std::string(c.bits) + (c.dither ? " dithered" : ""));
        auto task = realTimeTask(id, c.depth, c.dither);
        std::vector<std::string> files;
        int const latencies[] = {0, 100, 512};
        for (int k = 0; k < 3; ++k) {
            files.push_back(directory.file("out-" + std::to_string(id) + "-" + std::to_string(latencies[k]) + ".wav"));
            addSubTask(task.get(), {files.back(), latencies[k]}, source.get(), id + 1 + k);
        }
        SmartPtr<SentRequests> sent = renderQueue();
        EXPECT_EQ(sent->withoutWarpMarkers(),
                  (std::vector<Request>{started(id), processingQueue(true), transportAtStart(), finished(id, true, ""),
                                        processingQueue(false)}));
        // The span of every output, whatever its latency, and a common end: each file below holds exactly
        // the beat, the one with 512 frames of latency too, whose last frames only the blocks after the end
        // bring, and the task finished once, after all of them. The transport is past its start-up chunk,
        // so the bounce starts in its first block: the end lies in block 93 (frame 192); latency 0 ends in
        // block 94, 100 in 95, 512 in 96, and the bounce with the last of them.
        EXPECT_EQ(blocks, 97);
        for (std::string const& file : files) {
            SCOPED_TRACE(file);
            EXPECT_EQ(soxi("-s", file), std::to_string(ONE_BEAT_FRAMES));
            EXPECT_EQ(soxi("-r", file), "48000");
            EXPECT_EQ(soxi("-c", file), "2");
            EXPECT_EQ(soxi("-b", file), c.bits);
            EXPECT_EQ(soxi("-e", file), c.encoding);
            EXPECT_NE(run("sndfile-info '" + file + "'").find("Channels    : 2"), std::string::npos);
            std::vector<float> const samples = sndfileSamples(file);
            ASSERT_EQ(samples.size(), size_t(2 * ONE_BEAT_FRAMES));
            // Dither moves a sample by at most two steps of the format.
            float const tolerance = c.dither ? 2.0f / 8388608.0f : 0.0f;
            size_t wrong = 0;
            for (size_t i = 0; i < samples.size(); i += 2)
                wrong += std::fabs(samples[i] - c.left) > tolerance || std::fabs(samples[i + 1] + 0.5f) > tolerance;
            EXPECT_EQ(wrong, 0u);
        }
        id += 10;
    }
}

TEST_F(RealtimeBounce, AnOutputsLatencyIsSkippedAtTheStartAndPlayedOutPastTheEnd) {
    SmartPtr<RampObject> ramp(new RampObject());
    auto task = realTimeTask(100, &mvr::core::SampleBitDepth::FLOAT32_VALUE);
    std::string const early = directory.file("early.wav"), late = directory.file("late.wav");
    addSubTask(task.get(), {early, 0}, ramp.get(), 101);
    addSubTask(task.get(), {late, 512}, ramp.get(), 102);
    renderQueue([&](int block) { ramp->node().fill(int64_t(block) * BLOCK); });
    for (auto const& [file, latency] : {std::make_pair(early, 0), std::make_pair(late, 512)}) {
        SCOPED_TRACE(file);
        std::vector<float> const samples = sndfileSamples(file);
        ASSERT_EQ(samples.size(), size_t(2 * ONE_BEAT_FRAMES));
        // File frame k is frame k + latency of the bounce: 512 frames are two blocks that write nothing,
        // and the last frames come from the two blocks after the end.
        size_t wrong = 0;
        for (size_t k = 0; k < size_t(ONE_BEAT_FRAMES); ++k) {
            float const v = float(int64_t(k) + latency + 1) / 65536.0f;
            wrong += samples[2 * k] != v || samples[2 * k + 1] != -v;
        }
        EXPECT_EQ(wrong, 0u);
    }
}

TEST_F(RealtimeBounce, EveryBeatTickGivesTheOfflineMarkerToTheApplicationAndTheFinalMarkerEndsEveryFile) {
    // 44.1 kHz at 120 bpm: ticks fall between frames.
    engine.context()->setSampleRate(44100.0);
    auto task = realTimeTask(100);
    std::string const a = directory.file("a.wav"), b = directory.file("b.wav");
    addSubTask(task.get(), {a, 0}, source.get(), 101);
    addSubTask(task.get(), {b, 300}, source.get(), 102);
    SmartPtr<SentRequests> realTime = renderQueue();

    TaskSpec offlineSpec;
    offlineSpec.endBeat = 1.0;
    auto offlineTask = addTask(document.get(), offlineSpec, 110);
    addSubTask(offlineTask.get(), {directory.file("offline.wav"), 0}, source.get(), 111);
    SmartPtr<SentRequests> offline = renderQueue();

    auto const live = sentMarkers(*realTime);
    auto const reference = sentMarkers(*offline);
    ASSERT_GE(reference.size(), 3u);
    ASSERT_EQ(live.size(), reference.size());
    for (size_t i = 0; i < live.size(); ++i) {
        EXPECT_EQ(live[i].first, reference[i].first) << i;
        EXPECT_NEAR(live[i].second, reference[i].second, 1e-9) << i;
    }
    // The final marker once: one beat after 22050 frames.
    EXPECT_EQ(live.back(), std::make_pair(1.0, 0.5));
    size_t finals = 0;
    for (auto const& marker : live)
        finals += marker.first == 1.0;
    EXPECT_EQ(finals, 1u);
    // A steady tempo leaves the first and the last marker in each file.
    for (std::string const& file : {a, b}) {
        SCOPED_TRACE(file);
        EXPECT_EQ(soxi("-s", file), "22050");
        auto const markers = riffWarpMarkers(file);
        ASSERT_GE(markers.size(), 2u);
        EXPECT_EQ(markers.front(), live.front());
        EXPECT_EQ(markers.back(), std::make_pair(1.0, 0.5));
    }
}

TEST_F(RealtimeBounce, ACancelClosesEveryFileWithoutTheFinalMarker) {
    SharedProgressRecord record;
    auto task = realTimeTask(100);
    record.attach(task.get());
    std::string const a = directory.file("a.wav"), b = directory.file("b.wav");
    addSubTask(task.get(), {a, 0}, source.get(), 101);
    addSubTask(task.get(), {b, 512}, source.get(), 102);
    SmartPtr<SentRequests> sent = renderQueue([&](int block) {
        if (block == 10)
            record.setCancel(1);
    });
    EXPECT_EQ(sent->withoutWarpMarkers(), (std::vector<Request>{started(100), processingQueue(true), transportAtStart(),
                                                                finished(100, false, ""), processingQueue(false)}));
    EXPECT_EQ(blocks, 11);
    // Ten whole blocks belong to the bounce; the later output has two of them still to come.
    EXPECT_EQ(soxi("-s", a), std::to_string(10 * BLOCK));
    EXPECT_EQ(soxi("-s", b), std::to_string(8 * BLOCK));
    for (std::string const& file : {a, b})
        for (auto const& marker : riffWarpMarkers(file))
            EXPECT_LT(marker.first, 1.0) << file;
    for (auto const& marker : sentMarkers(*sent))
        EXPECT_LT(marker.first, 1.0);
}

TEST_F(RealtimeBounce, OutputsThatAllFailEndTheBounceAtOnceWithTheirReasons) {
    auto task = realTimeTask(100);
    std::string const a = directory.file("a.wav"), b = directory.file("b.wav");
    addSubTask(task.get(), {a, 0, 1}, source.get(), 101);
    addSubTask(task.get(), {b, 0, 1}, source.get(), 102);
    SmartPtr<SentRequests> sent = renderQueue([](int block) {
        // The opens fail on the writer thread; give them the time to reach the callback.
        if (block == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
    });
    std::string const message = mvr::core::RealtimeBounceSampleBackgroundWriter::SIMULATED_OPEN_ERROR;
    EXPECT_EQ(sent->withoutWarpMarkers(),
              (std::vector<Request>{started(100), processingQueue(true), errorReport(101, message),
                                    errorReport(102, message), transportAtStart(),
                                    finished(100, false, a + "\n   " + message + "\n" + b + "\n   " + message),
                                    processingQueue(false)}));
    EXPECT_LT(blocks, 97);
    EXPECT_FALSE(exists(a));
    EXPECT_FALSE(exists(b));
}

TEST_F(RealtimeBounce, SimulatedErrorsFailTheirOutputOnlyAndAreReportedOnce) {
    struct Case {
        int mode;
        char const* message;
    };
    Case const cases[] = {
        {1, "Simulated error opening file for bouncing"},
        {2, "Simulated error writing bounced audio data"},
        {3, "Simulated error closing bounced audio file"},
    };
    int id = 100;
    for (Case const& c : cases) {
        SCOPED_TRACE(c.mode);
        auto task = realTimeTask(id);
        std::string const failing = directory.file("failing-" + std::to_string(id) + ".wav");
        std::string const good = directory.file("good-" + std::to_string(id) + ".wav");
        addSubTask(task.get(), {failing, 0, c.mode}, source.get(), id + 1);
        addSubTask(task.get(), {good, 0}, source.get(), id + 2);
        SmartPtr<SentRequests> sent = renderQueue();
        EXPECT_EQ(sent->withoutWarpMarkers(),
                  (std::vector<Request>{started(id), processingQueue(true), errorReport(id + 1, c.message),
                                        transportAtStart(), finished(id, false, failing + "\n   " + c.message),
                                        processingQueue(false)}));
        EXPECT_EQ(soxi("-s", good), std::to_string(ONE_BEAT_FRAMES));
        EXPECT_EQ(riffWarpMarkers(good).back(), std::make_pair(1.0, 0.5));
        id += 10;
    }
}

TEST_F(RealtimeBounce, WithoutARunningDeviceThreadOrATaskTheOutputsFailAtOnce) {
    struct Case {
        bool stopped;
        bool refused;
        char const* message;
    };
    Case const cases[] = {
        {true, false, "Real-time bouncing needs a running audio device"},
        {false, true, "The engine could not prepare the real-time bounce"},
    };
    int id = 100;
    for (Case const& c : cases) {
        SCOPED_TRACE(c.message);
        if (c.stopped)
            engine.stop();
        else
            engine.start();
        engine.refuseTask = c.refused;
        auto task = realTimeTask(id);
        std::string const file = directory.file("never-" + std::to_string(id) + ".wav");
        addSubTask(task.get(), {file}, source.get(), id + 1);
        SmartPtr<SentRequests> sent = renderQueue();
        EXPECT_EQ(sent->withoutWarpMarkers(),
                  (std::vector<Request>{started(id), processingQueue(true), errorReport(id + 1, c.message),
                                        finished(id, false, file + "\n   " + c.message), processingQueue(false)}));
        EXPECT_EQ(blocks, 0);
        EXPECT_FALSE(exists(file));
        id += 10;
    }
}

TEST_F(RealtimeBounce, AQueueWhoseFirstPendingTaskIsRealTimeBouncesEveryPendingTaskInRealTime) {
    // A finished task ahead does not decide the mode.
    TaskSpec offline;
    offline.endBeat = 1.0;
    auto done = addTask(document.get(), offline, 90);
    done->finishedRendering(true, String(""));
    auto first = realTimeTask(100);
    auto second = addTask(document.get(), offline, 110);
    std::string const a = directory.file("rt.wav"), b = directory.file("follows.wav");
    addSubTask(first.get(), {a}, source.get(), 101);
    addSubTask(second.get(), {b}, source.get(), 111);
    SmartPtr<SentRequests> sent = renderQueue();
    EXPECT_EQ(
        sent->withoutWarpMarkers(),
        (std::vector<Request>{started(100), processingQueue(true), transportAtStart(), finished(100, true, ""),
                              started(110), transportAtStart(), finished(110, true, ""), processingQueue(false)}));
    EXPECT_EQ(soxi("-s", a), std::to_string(ONE_BEAT_FRAMES));
    EXPECT_EQ(soxi("-s", b), std::to_string(ONE_BEAT_FRAMES));
    // Both tasks' markers end with their final one.
    auto const markers = sentMarkers(*sent);
    EXPECT_EQ(std::count(markers.begin(), markers.end(), std::make_pair(1.0, 0.5)), 2);
}

struct RealtimeBounceOnAFreshTransport : RealtimeBounce {
    RealtimeBounceOnAFreshTransport() : RealtimeBounce(false) {}
};

TEST_F(RealtimeBounceOnAFreshTransport, StartsAfterTheTransportsStartUpChunkAndHoldsExactlyTheSpan) {
    auto task = realTimeTask(100);
    std::string const file = directory.file("fresh.wav");
    addSubTask(task.get(), {file}, source.get(), 101);
    renderQueue();
    // One block of waiting, then the 95 blocks of a bounce without latency.
    EXPECT_EQ(blocks, 96);
    EXPECT_EQ(soxi("-s", file), std::to_string(ONE_BEAT_FRAMES));
}

TEST_F(RealtimeBounce, TheHooksAllocateNothingOnTheDeviceThreadAfterTheFirstBlock) {
    engine.countAllocations = true;
    auto task = realTimeTask(100);
    addSubTask(task.get(), {directory.file("a.wav"), 0}, source.get(), 101);
    addSubTask(task.get(), {directory.file("b.wav"), 512}, source.get(), 102);
    renderQueue();
    // The bounce ran through the later output's end.
    EXPECT_EQ(blocks, 97);
    EXPECT_EQ(engine.hookAllocations, 0);
}

} // namespace
