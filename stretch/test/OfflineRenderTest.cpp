// The document's render queue rendered offline through a real engine block loop into WAVE files that sox
// reads back: the length of the beat span at the transport's tempo, the samples, the warp markers in the
// file and in the model, the simulated failures and their reports, a cancelled task and a document without
// a transport.
#include "src/main/cpp/io/MediaManager.h"
#include "stretch/test/RenderTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sys/stat.h>

namespace {

using namespace rendertest;
using mvr::core::AudioRenderingSubTask;
using mvr::core::MavroDocument;
using mvr::core::MavroDocumentNode;
using mvr::core::RenderingTask;
using Request = SentRequests::Request;

constexpr char const* START_ERROR = "Simulated error when bouncing and openning file";
constexpr char const* WRITE_ERROR = "Simulated error when bouncing and writing data";
constexpr char const* FINISH_ERROR = "Simulated error when bouncing and closing file";

// 4 quarter notes at 120 bpm and 48 kHz.
constexpr int FOUR_BEATS_FRAMES = 96000;

// The (beats, seconds) pairs of a file's "QNWM" chunk; version and count checked.
std::vector<std::pair<double, double>> fileWarpMarkers(std::string const& path) {
    std::vector<unsigned char> const data = chunkData(fileBytes(path), "QNWM");
    std::vector<std::pair<double, double>> markers;
    if (data.size() < 8)
        return markers;
    int32_t version, count;
    std::memcpy(&version, data.data(), 4);
    std::memcpy(&count, data.data() + 4, 4);
    EXPECT_EQ(version, 1);
    EXPECT_EQ(data.size(), size_t(8 + 16 * count));
    for (int32_t i = 0; i < count && data.size() >= size_t(8 + 16 * (i + 1)); ++i) {
        double beats, seconds;
        std::memcpy(&beats, data.data() + 8 + 16 * i, 8);
        std::memcpy(&seconds, data.data() + 16 + 16 * i, 8);
        markers.emplace_back(beats, seconds);
    }
    return markers;
}

struct OfflineRender : ::testing::Test {
    OfflineRender() : OfflineRender(true) {}
    explicit OfflineRender(bool withTransport)
        : document(withTransport ? newDocumentWithTransport() : rootnodetest::newDocument(false)),
          device(new rootnodetest::RecordingDevice(2)), engine(device.get()),
          source(new SourceObject(0.25f, -0.5f)) {
        node = static_cast<MavroDocumentNode*>(document->createEngineObjectNode());
        engine.setRootNode(node);
    }
    // The end of a render request starts the media queue's thread; it must not outlive the test.
    ~OfflineRender() override { engine::MediaManager::setIsRealtime(false); }

    SmartPtr<SentRequests> renderQueue() {
        SmartPtr<SentRequests> sent = sentWhile(document.get(), [&] { document->askEngineToProcessRenderQueue(); });
        // The queue leaves the engine running; no device thread is here to park it for the next request.
        engine.renderOffline(false);
        return sent;
    }

    // Declared first: the engine (and the root node it owns) goes before the document.
    SmartPtr<MavroDocument> document;
    SmartPtr<rootnodetest::RecordingDevice> device;
    rootnodetest::TestEngine engine;
    MavroDocumentNode* node = nullptr;
    SmartPtr<SourceObject> source;
    TemporaryDirectory directory;
};

TEST_F(OfflineRender, TheBeatSpanAtTheTempoBecomesAWaveFileThatSoxReadsInEverySampleFormat) {
    struct Case {
        mvr::core::SampleBitDepth* depth;
        int latency;
        char const* bits;
        char const* encoding;
    };
    Case const cases[] = {
        {&mvr::core::SampleBitDepth::INT16_VALUE, 0, "16", "Signed Integer PCM"},
        {&mvr::core::SampleBitDepth::INT24_VALUE, 512, "24", "Signed Integer PCM"},
        {&mvr::core::SampleBitDepth::FLOAT32_VALUE, 100, "32", "Floating Point PCM"},
    };
    int id = 100;
    for (Case const& c : cases) {
        SCOPED_TRACE(c.bits);
        TaskSpec values;
        values.bitDepth = c.depth;
        auto task = addTask(document.get(), values, id);
        std::string const file = directory.file(std::string("out-") + c.bits + ".wav");
        addSubTask(task.get(), {file, c.latency}, source.get(), id + 1);
        SmartPtr<SentRequests> sent = renderQueue();

        EXPECT_EQ(sent->withoutWarpMarkers(), (std::vector<Request>{started(id), processingQueue(true),
                                                                    finished(id, true, ""), processingQueue(false)}));
        EXPECT_TRUE(task->isFinished());
        EXPECT_EQ(soxi("-s", file), std::to_string(FOUR_BEATS_FRAMES));
        EXPECT_EQ(soxi("-r", file), "48000");
        EXPECT_EQ(soxi("-c", file), "2");
        EXPECT_EQ(soxi("-b", file), c.bits);
        EXPECT_EQ(soxi("-e", file), c.encoding);
        // The latency's first frames are skipped: every frame of the file is the source's.
        std::vector<float> const samples = decodedSamples(file);
        ASSERT_EQ(samples.size(), size_t(2 * FOUR_BEATS_FRAMES));
        size_t wrong = 0;
        for (size_t i = 0; i < samples.size(); i += 2)
            wrong += samples[i] != 0.25f || samples[i + 1] != -0.5f;
        EXPECT_EQ(wrong, 0u);

        // A steady tempo keeps the first marker and the one at the end of the range: 4 beats at 2 s.
        auto const markers = fileWarpMarkers(file);
        ASSERT_GE(markers.size(), 2u);
        for (auto const& [beats, seconds] : markers)
            EXPECT_NEAR(seconds, beats / 2.0, 1e-6) << beats;
        EXPECT_EQ(markers.back(), std::make_pair(4.0, 2.0));
        // The application hears of every beat tick and of the end.
        std::vector<Request> const sentMarkers = sent->warpMarkers();
        ASSERT_GE(sentMarkers.size(), 2u);
        EXPECT_EQ(sentMarkers.back(), (Request{"invoke_operation_request object_id=" + std::to_string(id) +
                                                       " operation_id=7493",
                                               "  double_protocol_value value=4.0",
                                               "  double_protocol_value value=2.0"}));
        id += 10;
    }
}

TEST_F(OfflineRender, TwoFailingOutputsGiveFourLinesOfErrorTextAndOneReportEach) {
    auto task = addTask(document.get(), {}, 100);
    std::string const a = directory.file("a.wav"), b = directory.file("b.wav");
    addSubTask(task.get(), {a, 0, 1}, source.get(), 101);
    addSubTask(task.get(), {b, 0, 1}, source.get(), 102);
    SmartPtr<SentRequests> sent = renderQueue();
    std::string const text = a + "\n   " + START_ERROR + "\n" + b + "\n   " + START_ERROR;
    EXPECT_EQ(sent->withoutWarpMarkers(),
              (std::vector<Request>{started(100), processingQueue(true), errorReport(101, START_ERROR),
                                    errorReport(102, START_ERROR), finished(100, false, text),
                                    processingQueue(false)}));
    EXPECT_FALSE(exists(a));
    EXPECT_FALSE(exists(b));
}

TEST_F(OfflineRender, EachSimulatedFailureIsReportedOnceWhileTheOtherOutputCompletes) {
    struct Case {
        int mode;
        char const* message;
        bool fileLeft;
    };
    Case const cases[] = {{1, START_ERROR, false}, {2, WRITE_ERROR, true}, {3, FINISH_ERROR, true}};
    int id = 100;
    for (Case const& c : cases) {
        SCOPED_TRACE(c.mode);
        auto task = addTask(document.get(), {}, id);
        std::string const failing = directory.file("failing-" + std::to_string(c.mode) + ".wav");
        std::string const good = directory.file("good-" + std::to_string(c.mode) + ".wav");
        addSubTask(task.get(), {failing, 0, c.mode}, source.get(), id + 1);
        addSubTask(task.get(), {good}, source.get(), id + 2);
        SmartPtr<SentRequests> sent = renderQueue();
        EXPECT_EQ(sent->withoutWarpMarkers(),
                  (std::vector<Request>{started(id), processingQueue(true), errorReport(id + 1, c.message),
                                        finished(id, false, failing + "\n   " + c.message),
                                        processingQueue(false)}));
        EXPECT_EQ(soxi("-s", good), std::to_string(FOUR_BEATS_FRAMES));
        EXPECT_EQ(exists(failing), c.fileLeft);
        if (c.fileLeft) {
            // Never finished: the file keeps its in-progress header.
            std::vector<unsigned char> const bytes = fileBytes(failing);
            ASSERT_GE(bytes.size(), 4u);
            EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "RREC");
        }
        id += 10;
    }
}

TEST_F(OfflineRender, ATaskCancelledBeforeItStartsRendersNothingAndTheNextTaskStillRuns) {
    SharedProgressRecord record;
    auto cancelled = addTask(document.get(), {}, 100);
    record.attach(cancelled.get());
    record.setCancel(1);
    std::string const skipped = directory.file("skipped.wav"), rendered = directory.file("rendered.wav");
    addSubTask(cancelled.get(), {skipped}, source.get(), 101);
    auto next = addTask(document.get(), {}, 110);
    addSubTask(next.get(), {rendered}, source.get(), 111);
    SmartPtr<SentRequests> sent = renderQueue();
    EXPECT_EQ(sent->withoutWarpMarkers(),
              (std::vector<Request>{started(100), processingQueue(true), finished(100, false, ""), started(110),
                                    finished(110, true, ""), processingQueue(false)}));
    EXPECT_FALSE(exists(skipped));
    EXPECT_EQ(soxi("-s", rendered), std::to_string(FOUR_BEATS_FRAMES));
    EXPECT_TRUE(cancelled->isFinished());
    // Rendering it again is not asked for: a finished task is no longer pending.
    EXPECT_EQ(renderQueue()->requests, std::vector<Request>{});
}

TEST_F(OfflineRender, TheProgressReachesTheRecordAndStaysWithinTheRange) {
    SharedProgressRecord record;
    auto task = addTask(document.get(), {}, 100);
    record.attach(task.get());
    record.setProgress(-1.0);
    addSubTask(task.get(), {directory.file("progress.wav")}, source.get(), 101);
    renderQueue();
    EXPECT_GT(record.progress(), 0.9);
    EXPECT_LE(record.progress(), 1.0);
}

struct OfflineRenderWithoutTransport : OfflineRender {
    OfflineRenderWithoutTransport() : OfflineRender(false) {}
};

TEST_F(OfflineRenderWithoutTransport, StopsWhenTheBeatTimeDoesNotMoveAndSaysSo) {
    auto task = addTask(document.get(), {}, 100);
    std::string const file = directory.file("still.wav");
    addSubTask(task.get(), {file}, source.get(), 101);
    SmartPtr<SentRequests> sent = renderQueue();
    EXPECT_EQ(sent->withoutWarpMarkers(),
              (std::vector<Request>{started(100), processingQueue(true),
                                    finished(100, false, "Rendering stopped: the transport does not advance"),
                                    processingQueue(false)}));
    EXPECT_TRUE(task->isFinished());
}

} // namespace
