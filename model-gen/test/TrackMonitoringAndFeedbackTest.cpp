// Auto-monitoring (armed audio tracks stop monitoring while a clip plays, at the clip event's sample,
// unless the transport records or the track has no audio input) and the track feedback record that the
// application reads in shared memory, read back here by python3 from a segment the test creates.
#include "src/main/cpp/core/Context.h"
#include "src/main/cpp/test/EngineTestSupport.h"
#include "src/main/include/engine/event/EventBuffer.h"
#include "src/main/include/engine/event/Events.h"
#include "src/main/model-cpp/track/AutoMonitorProcessor.h"
#include "src/main/model-cpp/track/TrackFeedbackNode.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace {

using mvr::core::AutoMonitorProcessor;
using mvr::core::TrackFeedbackNode;

// Holds a processor whose track is armed and auto-monitored, already run for one block so that a
// test sees only the changes it causes itself. The processor keeps this object's address for its
// reports, so a Monitor must stay where it was built.
struct Monitor {
    explicit Monitor(bool hasAudioInput) {
        processor.setReport([](void* self, bool value) { static_cast<Monitor*>(self)->reports.push_back(value); },
                            this);
        processor.connectClipEvents(&clips);
        processor.setAutoMonitor(true);
        processor.setArmed(true);
        processor.setHasAudioInput(hasAudioInput);
        block();
        reports.clear();
    }
    void clip(int sample, int32_t type) {
        engine::ClipEvent event;
        // Event times count in 1/256 of a sample: sample 100 is stored as 25600, and block()
        // shifts it right by 8 to get 100 back.
        event.time = sample * 256;
        event.type = type;
        clips.getEventBuffer()->appendRecord(&event);
    }
    // The block's changes as (sample, value), the carried-over record left out.
    std::vector<std::pair<int, bool>> block() {
        // The clip events are cleared only after the processor has read them, so each one acts in
        // a single block.
        processor.processf(engine.context());
        clips.getEventBuffer()->clear();
        std::vector<std::pair<int, bool>> changes;
        auto const* out = processor.getOutport()->getEventBuffer();
        for (unsigned i = 0; i < out->getCount(); ++i) {
            auto const* event = static_cast<engine::BoolEvent const*>(out->getRecord(i));
            // Without this test the carried-over record's INT32_MIN would be shifted to sample
            // -8388608, and a block without changes would not come back empty.
            if (event->time != INT32_MIN)
                changes.emplace_back(event->time >> 8, event->value);
        }
        return changes;
    }

    engine::test::TestEngine engine{128};
    engine::EventOutport clips{22, 16};
    AutoMonitorProcessor processor;
    std::vector<bool> reports;
};

using Changes = std::vector<std::pair<int, bool>>;

TEST(AutoMonitorTest, AnArmedAudioTrackStopsMonitoringAtTheClipsSampleAndResumesWhenItStops) {
    Monitor monitor(true);
    EXPECT_TRUE(monitor.processor.isMonitoring());
    monitor.clip(100, engine::ClipEvent::START_CLIP);
    EXPECT_EQ(monitor.block(), (Changes{{100, false}}));
    monitor.clip(20, engine::ClipEvent::STOP_CLIP);
    EXPECT_EQ(monitor.block(), (Changes{{20, true}}));
    EXPECT_EQ(monitor.reports, (std::vector<bool>{false, true}));
}

TEST(AutoMonitorTest, RecordingOrANoteTrackKeepsMonitoringWhileAClipPlays) {
    // Each pass leaves one exemption to act alone: the first records with an audio input, the
    // second does not record and has no audio input.
    for (bool recording : {true, false}) {
        Monitor monitor(/*hasAudioInput=*/recording);
        monitor.engine.context()->setIsRecording(recording);
        monitor.clip(100, engine::ClipEvent::START_CLIP);
        EXPECT_TRUE(monitor.block().empty()) << (recording ? "recording" : "note track");
        EXPECT_TRUE(monitor.processor.isMonitoring());
        EXPECT_TRUE(monitor.reports.empty());
    }
}

TEST(AutoMonitorTest, DisarmingStopsMonitoringAtTheStartOfTheNextBlock) {
    Monitor monitor(true);
    monitor.processor.setArmed(false);
    EXPECT_EQ(monitor.block(), (Changes{{0, false}}));
    EXPECT_EQ(monitor.reports, (std::vector<bool>{false}));
}

TEST(AutoMonitorTest, AMonitorValueFromTheModelWinsAndIsNotReportedBack) {
    Monitor monitor(true);
    // Monitoring is already on, so true changes nothing; false then takes effect at sample 0
    // although the track is still armed and auto-monitored.
    monitor.processor.setMonitor(true);
    EXPECT_TRUE(monitor.block().empty());
    monitor.processor.setMonitor(false);
    EXPECT_EQ(monitor.block(), (Changes{{0, false}}));
    EXPECT_TRUE(monitor.reports.empty());
}

// A shared-memory segment of the record's size, removed when the test ends.
struct Segment {
    // The process id keeps test processes that run side by side apart; two Segments alive in one
    // process would share a name. If opening or sizing fails, memory stays MAP_FAILED, which the
    // test asserts against before use.
    Segment() : name("quenda-track-feedback-" + std::to_string(getpid())) {
        int const fd = shm_open(("/" + name).c_str(), O_CREAT | O_RDWR, 0600);
        if (fd >= 0) {
            // A new segment has length 0, and touching mapped pages beyond its end raises SIGBUS,
            // so it is sized before it is mapped.
            if (ftruncate(fd, TrackFeedbackNode::RECORD_SIZE) == 0)
                memory = mmap(nullptr, TrackFeedbackNode::RECORD_SIZE, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
            // The mapping stays valid after its descriptor is closed.
            close(fd);
        }
    }
    ~Segment() {
        if (memory != MAP_FAILED)
            munmap(memory, TrackFeedbackNode::RECORD_SIZE);
        shm_unlink(("/" + name).c_str());
    }
    // The record as python3 reads it from the segment.
    std::string read() const {
        // The '<' turns off padding, giving 1 + 4 + 4 + 1 + 4 = 14 bytes. The script uses single
        // quotes because the shell receives it inside double quotes.
        std::string const script = "import struct\n"
                                   "b=open('/dev/shm/" + name + "','rb').read()\n"
                                   "print('%d %d %.3f %d %.3f' % struct.unpack('<BifBf',b[:14]))\n";
        FILE* python = popen(("python3 -c \"" + script + "\"").c_str(), "r");
        if (python == nullptr)
            return "";
        char line[128] = {};
        char const* got = fgets(line, sizeof(line), python);
        pclose(python);
        return got != nullptr ? line : "";
    }

    std::string name;
    void* memory = MAP_FAILED;
};

TEST(TrackFeedbackTest, TheRecordIsFourteenLittleEndianBytes) {
    Segment segment;
    ASSERT_NE(segment.memory, MAP_FAILED);
    engine::test::TestEngine engine(128);
    TrackFeedbackNode node(nullptr);
    node.attachRecord(segment.memory);
    node.processf(engine.context());
    EXPECT_EQ(segment.read(), "0 0 0.000 0 0.000\n");
    engine::BeatTime const beat = engine::BeatTime(1) << 32;
    node.setLauncherClipRecordStarted(-2 * beat);
    node.setLoopCount(3);
    // The product is formed before the division: 3 beats / 2 gives the 1.5 read back below, while
    // 3 / 2 on its own would be 1.
    node.setLauncherClipTimeUntilFollowAction(beat * 3 / 2);
    node.processf(engine.context());
    EXPECT_EQ(segment.read(), "2 3 2.000 1 1.500\n");
    node.setLauncherClipStopped();
    node.clearLauncherClipFollowAction();
    node.processf(engine.context());
    EXPECT_EQ(segment.read(), "0 0 0.000 0 0.000\n");
}

} // namespace
