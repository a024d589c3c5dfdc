/*
 * Drives the background writers from the side that queues audio and checks the files and reports
 * that come out on the writer thread. Input is a ramp whose every sample encodes its frame and
 * channel, so a lost, repeated or shifted frame shows in the file, which a small Python script and
 * the sndfile and sox tools read back. Subclasses record reports, inject failures or hold the
 * writer thread at the open. A test queues open, data and close in this order and then calls ping,
 * after which it reads the results. Sample blocks come from one pool shared by the writers, so
 * several tests end by checking that it is unused again.
 */
#include "src/main/cpp/io/SampleBackgroundWriter.h"
#include "src/main/cpp/io/TrackRecorderSampleBackgroundWriter.h"

#include "base/core/Assert.h"
#include "base/core/Semaphore.h"
#include "src/main/cpp/dsp/AudioBuffer.h"
#include "src/main/cpp/io/WaveSampleFile.h"
#include "src/main/cpp/test/DspTestSupport.h"
#include "src/main/cpp/test/RealtimeAllocationHook.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <vector>

using mvr::core::AudioPoolBlock;
using mvr::core::SampleBackgroundWriter;

namespace {

// Prints format code, channels, rate, bits, frames, then every sample as an integer, then the warp
// markers of the "QNWM" chunk found by walking the RIFF chunks.
char const* const WAVE_WALKER = R"PY(
import struct, sys
data = open(sys.argv[1], "rb").read()
assert data[0:4] == b"RIFF" and data[8:12] == b"WAVE", data[0:12]
pos, fmt, samples, markers = 12, None, b"", []
while pos + 8 <= len(data):
    cid, size = data[pos:pos + 4], struct.unpack("<I", data[pos + 4:pos + 8])[0]
    body = data[pos + 8:pos + 8 + size]
    if cid == b"fmt ":
        fmt = struct.unpack("<HHIIHH", body[:16])
    elif cid == b"data":
        samples = body
    elif cid == b"QNWM":
        doubles = (len(body) // 8) * 8
        tail = body[len(body) - doubles:]
        values = struct.unpack("<%dd" % (doubles // 8), tail)
        markers = values[-4:]
    pos += 8 + size + (size & 1)
code, channels, rate, _, align, bits = fmt
frames = len(samples) // align
values = []
for i in range(0, len(samples), 3):
    v = samples[i] | samples[i + 1] << 8 | samples[i + 2] << 16
    values.append(v - (1 << 24) if v & 0x800000 else v)
print(code, channels, rate, bits, frames)
print(" ".join(str(v) for v in values))
print(" ".join(repr(m) for m in markers))
)PY";

// Meant for text output, as each piece is appended up to its terminating zero. A pipe that can't
// be opened gives an empty string, which the callers notice by the missing lines.
std::string capture(std::string const& command) {
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return out;
    char buffer[4096];
    while (fgets(buffer, sizeof buffer, pipe))
        out += buffer;
    pclose(pipe);
    return out;
}

// An empty line within the text is kept as an empty entry, so the script's three prints give three
// entries even when there are no samples or markers. The final newline adds none.
std::vector<std::string> lines(std::string const& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        out.push_back(line);
    return out;
}

// Stops at the first word that is not a number, so unexpected text shows up as a list that is too
// short.
std::vector<long> numbers(std::string const& line) {
    std::vector<long> out;
    std::istringstream in(line);
    for (long v; in >> v;)
        out.push_back(v);
    return out;
}

// Global because the writer takes the project directory from a plain function, which can't carry
// the fixture with it. SetUp assigns it anew for each test.
std::string projectDirectory;
base::core::String currentProjectDirectory() {
    return base::core::String(projectDirectory.c_str());
}

// The buffer from AudioBuffer::create is released with free and not delete, so no destructor runs.
struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};
using BufferPtr = std::unique_ptr<engine::AudioBuffer, FreeDeleter>;

// Frame f of channel c holds (f * 2 + c + 1) / 2^23, exact in 24 bits.
BufferPtr ramp(uint32_t frames, uint32_t channels, uint32_t firstValue) {
    // firstValue is the number of the first frame, so consecutive buffers continue one ramp:
    // ramp(64, 2, 1000) starts with 2001 and 2002, each divided by 2^23.
    BufferPtr b(engine::AudioBuffer::create(frames, channels));
    float* data = b->data();
    for (uint32_t f = 0; f < frames; ++f)
        for (uint32_t c = 0; c < channels; ++c)
            data[f * channels + c] = float((firstValue + f) * 2 + c + 1) / float(1 << 23);
    b->afterWrite(false);
    return b;
}

// Python's repr of a float: the shortest text that reads back exactly.
std::string repr(double value) {
    char text[32];
    // Tries one more digit at a time until the text reads back as the same double: 0.5 is found at
    // precision 1. Seventeen significant digits are enough for any finite double, so the loop ends
    // with an exact text at the latest there.
    for (int precision = 1; precision <= 17; ++precision) {
        std::snprintf(text, sizeof text, "%.*g", precision, value);
        if (std::strtod(text, nullptr) == value)
            break;
    }
    return text;
}

// The ramp's value as the 24-bit integer found in the file: multiplying by 2^23 undoes the
// division in ramp. Frame 100 gives 201 on channel 0 and 202 on channel 1.
long expectedSample(uint32_t frame, uint32_t channel) {
    return long(frame) * 2 + long(channel) + 1;
}

// Records what the writer thread reports.
class ObservedWriter : public SampleBackgroundWriter {
public:
    struct Finished {
        int fileId;
        unsigned long length;
        std::string message;
    };

    // Counts attempts, including one that then fails. Atomic, since the writer thread increments
    // it while a test may read it.
    std::atomic<int> writes{0};
    // Guards finished and errors, which the writer thread fills. Most tests read them without it,
    // which is sound only after ping has returned and with nothing more queued.
    std::mutex mutex;
    std::vector<Finished> finished;
    std::vector<std::pair<std::string, std::string>> errors;
    // A plain int read on the writer thread: set it before queueing the open, or after a ping when
    // nothing is queued.
    int failAt = 0; // 1 open, 2 write, 3 close
    base::core::Semaphore* gate = nullptr;

protected:
    void handleWriteError(engine::Filename path, base::core::IOException const& e) override {
        std::lock_guard<std::mutex> lock(mutex);
        errors.emplace_back(path.getPath().getStdString(), e.getMessage().getStdString());
    }
    void finishedWritingAudioFileInBackground(int fileId, unsigned long length, base::core::String message) override {
        std::lock_guard<std::mutex> lock(mutex);
        finished.push_back({fileId, length, message.getStdString()});
    }
    void doOpen(engine::WaveSampleFile& file, engine::Filename& path) override {
        // The wait comes before anything is opened, so while the gate is closed the writer thread
        // is held here and queued blocks pile up unwritten.
        if (gate != nullptr)
            gate->wait();
        if (failAt == 1)
            throw base::core::IOException(base::core::String("open refused"));
        SampleBackgroundWriter::doOpen(file, path);
    }
    void doWriteData(AudioPoolBlock* block0, AudioPoolBlock* block1, int frames) override {
        // Counted before the failure is raised, so a refused write still shows as one attempt.
        ++writes;
        if (failAt == 2)
            throw base::core::IOException(base::core::String("disk full"));
        SampleBackgroundWriter::doWriteData(block0, block1, frames);
    }
    void doClose(engine::WaveSampleFile& file) override {
        if (failAt == 3)
            throw base::core::IOException(base::core::String("close refused"));
        SampleBackgroundWriter::doClose(file);
    }
};

engine::SampleDescription describe(uint32_t channels, uint32_t rate) {
    engine::SampleDescription d;
    // The Python script reads three bytes per sample, so another bit depth would need a change
    // there too.
    d.bitDepth = engine::SampleDescription::BIT_DEPTH_24;
    d.channels = channels;
    d.sampleRate = rate;
    return d;
}

class SampleBackgroundWriterTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(directory.valid());
        // Only the name is set; the directory is not created here. Tests that find a recording
        // below it without calling mkdir rely on the writer to create the path.
        projectDirectory = directory.file("project");
        SampleBackgroundWriter::setProjectDirectorySource(&currentProjectDirectory);
    }

    std::string recording(std::string const& name) const { return directory.file("project/recordings/" + name); }

    engine::test::TemporaryDirectory directory;
};

TEST_F(SampleBackgroundWriterTest, RecordingsAreNamedAfterBaseNameAndNumberUnderTheProject) {
    EXPECT_EQ(SampleBackgroundWriter::getFileNameForRecording(base::core::String("Bass"), 7).getStdString(),
              projectDirectory + "/recordings/Bass-7.wav");
    EXPECT_EQ(SampleBackgroundWriter::getFileNameForRecording(base::core::String("Audio 3"), 12).getStdString(),
              projectDirectory + "/recordings/Audio 3-12.wav");
}

TEST(SampleBackgroundWriterNames, BaseNamesBecomeOneSafeComponent) {
    // Each leading dot becomes an underscore, while later dots stay: in the second case the first
    // two dots and the slash give three underscores and the next two dots survive. Control
    // characters and slashes are replaced one for one. The limit is 200 bytes, not characters, so
    // 199 letters and a two-byte character, 201 bytes in all, come out as 199.
    struct Case {
        std::string in;
        std::string out;
    } const cases[] = {
        {"Bass", "Bass"},
        {"../../etc/passwd", "___.._etc_passwd"},
        {"..", "__"},
        {".hidden", "_hidden"},
        {"a/b", "a_b"},
        {std::string("tab\there\nnew", 12), "tab_here_new"},
        {"", "Recording"},
        {std::string(300, 'x'), std::string(200, 'x')},
        // a two-byte character across the limit is left out whole
        {std::string(199, 'x') + "\xC3\xA9", std::string(199, 'x')},
    };
    for (Case const& c : cases)
        EXPECT_EQ(SampleBackgroundWriter::makeFileNameComponent(base::core::String(c.in.c_str())), c.out) << c.in;
}

TEST_F(SampleBackgroundWriterTest, WritesMonoAndStereoWithLatencySkipAndReadsBackExactly) {
    struct Case {
        uint32_t channels;
        uint32_t rate;
        uint32_t latency;
        // The last case skips 4096 of 4097 frames, which leaves a file of a single frame.
        uint32_t frames;
    } const cases[] = {{1, 44100, 0, 5000}, {2, 48000, 100, 9000}, {2, 96000, 4096, 4097}};
    int number = 0;
    for (Case const& c : cases) {
        ObservedWriter writer;
        writer.queueOpen(11, base::core::String("Take"), ++number, describe(c.channels, c.rate), c.latency);
        // Blocks of 333 frames so that hand-overs fall inside a buffer.
        for (uint32_t first = 0; first < c.frames; first += 333) {
            // The last piece is shorter: 5000 frames are 15 pieces of 333 and one of 5. The
            // thirteenth piece covers frames 3996 to 4328 and so crosses the block limit at 4096.
            uint32_t const count = std::min<uint32_t>(333, c.frames - first);
            // The input has two channels even when the file has one; the mono case then expects
            // the values of channel 0.
            BufferPtr input = ramp(count, 2, first);
            writer.queueWriteData(*input, 0, count);
        }
        // The queued length includes the latency frames, whereas the length reported for the file
        // further down does not.
        EXPECT_EQ(writer.getQueuedRecordedLength(), int64_t(c.frames));
        writer.queueAddWarpMarker(0, 0);
        writer.queueAddWarpMarker(4.0, 1.5);
        writer.queueClose();
        // The id is given up as soon as the close is queued, before the writer thread has
        // necessarily finished the file.
        EXPECT_EQ(writer.getAudioFileId(), -1);
        writer.ping();

        std::string const path = recording("Take-" + std::to_string(number) + ".wav");
        uint32_t const written = c.frames - c.latency;
        ASSERT_EQ(writer.finished.size(), 1u);
        EXPECT_EQ(writer.finished[0].fileId, 11);
        EXPECT_EQ(writer.finished[0].length, written);
        EXPECT_EQ(writer.finished[0].message, "");
        EXPECT_EQ(writer.getPath().getStdString(), path);

        std::ofstream(directory.file("walk.py")) << WAVE_WALKER;
        auto out = lines(capture("python3 " + directory.file("walk.py") + " '" + path + "'"));
        ASSERT_EQ(out.size(), 3u) << path;
        // Format code 1 is integer PCM; the last number is the frame count computed from the data
        // chunk's size.
        EXPECT_EQ(numbers(out[0]), (std::vector<long>{1, long(c.channels), long(c.rate), 24, long(written)}));
        std::vector<long> const samples = numbers(out[1]);
        ASSERT_EQ(samples.size(), size_t(written) * c.channels);
        // Gathers the comparison in one flag, so that a shifted file gives one failure and not
        // thousands. Frame f of the file is frame f + latency of the input: with a latency of 100
        // the first sample must be 201.
        bool exact = true;
        for (uint32_t f = 0; f < written && exact; ++f)
            for (uint32_t ch = 0; ch < c.channels; ++ch)
                exact = exact && samples[f * c.channels + ch] == expectedSample(f + c.latency, ch);
        EXPECT_TRUE(exact) << "samples differ in " << path;
        // The script prints the last four doubles of the chunk, which are the two markers as beat
        // and time.
        EXPECT_EQ(out[2], "0.0 0.0 4.0 1.5");

        std::string const soxi = capture("soxi '" + path + "' 2>&1");
        EXPECT_NE(soxi.find("Channels       : " + std::to_string(c.channels)), std::string::npos) << soxi;
        EXPECT_NE(soxi.find("Sample Rate    : " + std::to_string(c.rate)), std::string::npos) << soxi;
        EXPECT_NE(soxi.find("Precision      : 24-bit"), std::string::npos) << soxi;
        std::string const info = capture("sndfile-info '" + path + "' 2>&1");
        EXPECT_NE(info.find("Frames      : " + std::to_string(written)), std::string::npos) << info;
    }
}

TEST_F(SampleBackgroundWriterTest, StagingHandsOverFullBlocksOnly) {
    struct Case {
        uint32_t frames;
        int writesBeforeClose;
        int staged;
    } const cases[] = {{4095, 0, 4095}, {4096, 1, 0}, {4097, 1, 1}, {8192, 2, 0}};
    int number = 100;
    for (Case const& c : cases) {
        ObservedWriter writer;
        writer.queueOpen(1, base::core::String("Stage"), ++number, describe(2, 48000), 0);
        BufferPtr input = ramp(c.frames, 2, 0);
        writer.queueWriteData(*input, 0, c.frames);
        writer.ping();
        EXPECT_EQ(writer.writes.load(), c.writesBeforeClose) << c.frames;
        // A ping does not flush: the partly filled block stays with the queueing side until the
        // close.
        EXPECT_EQ(writer.getStagedFrames(), c.staged) << c.frames;
        writer.queueClose();
        writer.ping();
        // The close hands over the staged remainder as one more write, and makes no empty write
        // when nothing is staged.
        EXPECT_EQ(writer.writes.load(), c.writesBeforeClose + (c.staged > 0 ? 1 : 0)) << c.frames;
        ASSERT_EQ(writer.finished.size(), 1u);
        EXPECT_EQ(writer.finished[0].length, c.frames);
    }
    EXPECT_EQ(SampleBackgroundWriter::getPoolBlocksInUse(), 0);
}

TEST_F(SampleBackgroundWriterTest, AnExistingFileIsNeverTruncated) {
    ::mkdir(directory.file("project").c_str(), 0755);
    ::mkdir(directory.file("project/recordings").c_str(), 0755);
    // Occupies the name that the open below asks for; the writer is expected to move on to the
    // next number, 8.
    std::ofstream(recording("Bass-7.wav")) << "keep me";
    ObservedWriter writer;
    writer.queueOpen(3, base::core::String("Bass"), 7, describe(1, 48000), 0);
    writer.queueClose();
    writer.ping();
    EXPECT_EQ(writer.getPath().getStdString(), recording("Bass-8.wav"));
    std::ifstream kept(recording("Bass-7.wav"));
    std::string text;
    std::getline(kept, text);
    EXPECT_EQ(text, "keep me");
    struct stat info {};
    // No audio was queued, yet the file exists: an open and a close are enough to create it.
    EXPECT_EQ(::stat(recording("Bass-8.wav").c_str(), &info), 0);
}

TEST_F(SampleBackgroundWriterTest, FailuresAreReportedAsErrorAndInTheCloseReport) {
    struct Case {
        int failAt;
        char const* exceptionMessage;
        bool fileExists;
    } const cases[] = {{1, "open refused", false}, {2, "disk full", true}, {3, "close refused", true}};
    int number = 200;
    for (Case const& c : cases) {
        ObservedWriter writer;
        writer.failAt = c.failAt;
        writer.queueOpen(5, base::core::String("Fail"), ++number, describe(2, 48000), 0);
        BufferPtr input = ramp(5000, 2, 0);
        writer.queueWriteData(*input, 0, 5000);
        // The two calls queue 10000 frames, which is two full blocks and a remainder of 1808, so
        // there would be three writes if the first did not fail.
        writer.queueWriteData(*input, 0, 5000);
        writer.queueAddWarpMarker(1, 1);
        writer.queueClose();
        writer.ping();
        std::string const path = recording("Fail-" + std::to_string(number) + ".wav");
        // The observer receives the bare exception message, while the close report and
        // getErrorMessage carry it with the path in front.
        std::string const line = "Error writing data to file \"" + path + "\": " + c.exceptionMessage;
        ASSERT_EQ(writer.errors.size(), 1u) << c.failAt;
        EXPECT_EQ(writer.errors[0].first, path);
        EXPECT_EQ(writer.errors[0].second, c.exceptionMessage);
        ASSERT_EQ(writer.finished.size(), 1u);
        EXPECT_EQ(writer.finished[0].message, line);
        // After a failed write no further write reaches the file.
        if (c.failAt == 2) {
            EXPECT_EQ(writer.writes.load(), 1);
        }
        EXPECT_EQ(writer.hasError(), true);
        EXPECT_EQ(writer.getErrorMessage().getStdString(), line);
        EXPECT_EQ(SampleBackgroundWriter::getPoolBlocksInUse(), 0);
    }
}

TEST_F(SampleBackgroundWriterTest, TheNextOpenClearsTheErrorState) {
    ObservedWriter writer;
    writer.failAt = 1;
    writer.queueOpen(1, base::core::String("Again"), 1, describe(1, 48000), 0);
    writer.queueClose();
    writer.ping();
    // Changed only after the ping, when the writer thread has finished with the first file and no
    // longer reads the field.
    writer.failAt = 0;
    writer.queueOpen(2, base::core::String("Again"), 2, describe(1, 48000), 0);
    BufferPtr input = ramp(10, 1, 0);
    writer.queueWriteData(*input, 0, 10);
    writer.queueClose();
    writer.ping();
    ASSERT_EQ(writer.finished.size(), 2u);
    // The first report keeps its message; the second open clears the writer's state, not what was
    // already reported.
    EXPECT_NE(writer.finished[0].message, "");
    EXPECT_EQ(writer.finished[1].message, "");
    EXPECT_EQ(writer.finished[1].length, 10u);
    EXPECT_FALSE(writer.hasError());
}

TEST_F(SampleBackgroundWriterTest, NoFreeBlockFailsTheFileWithoutOverwritingQueuedAudio) {
    base::core::Semaphore gate(0);
    ObservedWriter writer;
    writer.gate = &gate; // the writer thread waits in the open: nothing is written meanwhile
    writer.queueOpen(9, base::core::String("Full"), 1, describe(1, 48000), 0);
    BufferPtr input = ramp(AudioPoolBlock::FRAMES, 1, 0);
    // Runs POOL_BLOCKS + 1 times with exactly one block of audio each: the first POOL_BLOCKS calls
    // use up the pool and the last finds no free block.
    for (int i = 0; i <= SampleBackgroundWriter::POOL_BLOCKS; ++i)
        writer.queueWriteData(*input, 0, AudioPoolBlock::FRAMES);
    EXPECT_EQ(SampleBackgroundWriter::getPoolBlocksInUse(), SampleBackgroundWriter::POOL_BLOCKS);
    writer.queueClose();
    // Must come before the ping, which waits for the writer thread that is itself waiting at the
    // gate.
    gate.release(1);
    writer.ping();
    ASSERT_EQ(writer.errors.size(), 1u);
    EXPECT_EQ(writer.errors[0].second, "No free sample block for the recorded audio");
    ASSERT_EQ(writer.finished.size(), 1u);
    EXPECT_NE(writer.finished[0].message.find("No free sample block"), std::string::npos);
    // Every block that was handed over was written before the failure.
    EXPECT_EQ(writer.writes.load(), SampleBackgroundWriter::POOL_BLOCKS);
    EXPECT_EQ(SampleBackgroundWriter::getPoolBlocksInUse(), 0);
}

TEST_F(SampleBackgroundWriterTest, AnInvalidChannelCountIsAnIllegalState) {
    ObservedWriter writer;
    // The open accepts three channels; the count is rejected only when data is queued.
    writer.queueOpen(base::core::String(directory.file("x.wav").c_str()), describe(3, 48000), 0);
    BufferPtr input = ramp(4, 3, 0);
    // The writer thread exists by now, and a child made by a bare fork would not have it. In this
    // style the test program is started again for the child, which runs this test from its
    // beginning.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(writer.queueWriteData(*input, 0, 4), "Illegal state: Invalid channel count 3");
    // The death happens in the child process, so this process still has an open file to close.
    writer.queueClose();
    writer.ping();
}

TEST_F(SampleBackgroundWriterTest, QueueingAllocatesNothing) {
    ObservedWriter writer;
    // The name, the description and the input are made before the counting starts, so that their
    // own allocations are not counted.
    base::core::String const name("Realtime");
    engine::SampleDescription const d = describe(2, 48000);
    BufferPtr input = ramp(512, 2, 0);
    // A first complete recording takes one-time allocations out of the measured part. It also
    // produces the first of the two reports checked at the end.
    writer.queueOpen(base::core::String(directory.file("warm.wav").c_str()), d, 0);
    writer.queueWriteData(*input, 0, 512);
    writer.queueClose();
    writer.ping();

    // The writer thread (which allocates as it writes) waits inside another writer's open meanwhile.
    class Blocker : public ObservedWriter {
    public:
        base::core::Semaphore entered{0};
        base::core::Semaphore leave{0};

    protected:
        void doOpen(engine::WaveSampleFile&, engine::Filename&) override {
            // Tells the test that the writer thread has arrived, then holds it. The exception
            // afterwards means that no file is opened for this writer.
            entered.release(1);
            leave.wait();
            throw base::core::IOException(base::core::String("not opened"));
        }
    } blocker;
    blocker.queueOpen(base::core::String(directory.file("blocked.wav").c_str()), d, 0);
    // Without this wait the writer thread could still be on its way to the open, and its
    // allocations could fall into the counted stretch.
    blocker.entered.wait();

    enginetest::startCountingAllocations();
    writer.queueOpen(4, name, 1, d, 64);
    for (int i = 0; i < 40; ++i)
        writer.queueWriteData(*input, 0, 512);
    writer.queueAddWarpMarker(0, 0);
    // Hands over the partly filled block explicitly, so this path is measured as well.
    writer.queueBufferToWriterThread();
    writer.queueClose();
    long const allocations = enginetest::stopCountingAllocations();
    // The writer thread has to be let go before the ping, or the queued work would never be
    // reached.
    blocker.leave.release(1);
    blocker.queueClose();
    writer.ping();
    EXPECT_EQ(allocations, 0);
    ASSERT_EQ(writer.finished.size(), 2u);
    // 40 buffers of 512 are 20480 frames; less the 64 of latency, 20416 remain.
    EXPECT_EQ(writer.finished[1].length, 40u * 512u - 64u);
}

// The track writer's reports, observed.
class ObservedTrackWriter : public mvr::core::TrackRecorderSampleBackgroundWriter {
public:
    // Guards the three lists below, which are filled on the writer thread.
    std::mutex mutex;
    std::vector<std::pair<int, unsigned long>> finished;
    std::vector<std::string> finishMessages;
    std::vector<std::pair<std::string, std::string>> errors;

protected:
    void handleWriteError(engine::Filename path, base::core::IOException const& e) override {
        std::lock_guard<std::mutex> lock(mutex);
        errors.emplace_back(path.getPath().getStdString(), e.getMessage().getStdString());
    }
    void finishedWritingAudioFileInBackground(int fileId, unsigned long length, base::core::String message) override {
        std::lock_guard<std::mutex> lock(mutex);
        finished.emplace_back(fileId, length);
        finishMessages.push_back(message.getStdString());
    }
};

TEST_F(SampleBackgroundWriterTest, TrackRecordingSkipsTheLatencyAndWritesItsTailBeforeTheEndMarker) {
    ObservedTrackWriter writer;
    uint32_t const latency = 100;
    writer.startRecordingAudioFile(1, base::core::String("Bass"), 7, 48000, 2, latency);
    BufferPtr input = ramp(1000, 2, 0);
    writer.queueWriteData(*input, 0, 1000);
    // The first 100 of the 1000 frames were skipped, so the file is 100 frames short of the
    // recorded length and needs that many from what follows.
    EXPECT_EQ(writer.getLatencyTail(), int32_t(latency));
    // The recording stops: the tail follows from the next buffers.
    writer.setCloseBeat(2.0);
    BufferPtr tail = ramp(64, 2, 1000);
    // The return value is the number of frames taken: all 64 here, which leaves 36 of the 100, so
    // the file is still open.
    EXPECT_EQ(writer.queueLatencyTail(*tail, 0, 64), 64u);
    EXPECT_EQ(writer.getAudioFileId(), 1);
    BufferPtr rest = ramp(64, 2, 1064);
    // Only the missing 36 frames are taken. With the tail complete the file is closed without a
    // separate queueClose, and the id falls back to -1.
    EXPECT_EQ(writer.queueLatencyTail(*rest, 0, 64), 36u);
    EXPECT_EQ(writer.getLatencyTail(), 0);
    EXPECT_EQ(writer.getAudioFileId(), -1);
    writer.ping();

    std::string const path = recording("Bass-7.wav");
    ASSERT_EQ(writer.finished.size(), 1u);
    // 1000 frames less 100 skipped plus 100 of tail make 1000 again.
    EXPECT_EQ(writer.finished[0], (std::pair<int, unsigned long>(1, 1000)));
    std::ofstream(directory.file("walk.py")) << WAVE_WALKER;
    auto out = lines(capture("python3 " + directory.file("walk.py") + " '" + path + "'"));
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(numbers(out[0]), (std::vector<long>{1, 2, 48000, 24, 1000}));
    std::vector<long> const samples = numbers(out[1]);
    ASSERT_EQ(samples.size(), 2000u);
    EXPECT_EQ(samples[0], expectedSample(latency, 0));
    EXPECT_EQ(samples[1], expectedSample(latency, 1));
    // The last frame is number 1099 of the input, the 36th of the second tail buffer, and its
    // channel 1 holds 2200. A gap or overlap between the buffers would change this value.
    EXPECT_EQ(samples[1999], expectedSample(1099, 1));
    std::ostringstream end;
    // The end marker pairs the close beat 2.0 with the file's length in seconds, 1000 / 48000, so
    // it can only be written once the tail is in.
    end << "0.0 0.0 2.0 " << repr(1000.0 / 48000.0);
    EXPECT_EQ(out[2], end.str());
}

TEST_F(SampleBackgroundWriterTest, SimulatedErrorsFailTheFileWithTheirMessages) {
    struct Case {
        int32_t code;
        char const* message;
    } const cases[] = {{1, "Simulated error opening file for recording"},
                       {2, "Simulated error writing audio data"},
                       {3, "Simulated error closing written audio file"}};
    for (Case const& c : cases) {
        ObservedTrackWriter writer;
        writer.setSimulatedError(c.code);
        // The error code also serves as the recording number, which gives each case its own file
        // name.
        writer.startRecordingAudioFile(2, base::core::String("Sim"), c.code, 44100, 1, 0);
        BufferPtr input = ramp(5000, 1, 0);
        writer.queueWriteData(*input, 0, 5000);
        writer.queueClose(1.0);
        writer.ping();
        std::string const path = recording("Sim-" + std::to_string(c.code) + ".wav");
        ASSERT_EQ(writer.errors.size(), 1u) << c.code;
        EXPECT_EQ(writer.errors[0], (std::pair<std::string, std::string>(path, c.message)));
        ASSERT_EQ(writer.finishMessages.size(), 1u);
        EXPECT_EQ(writer.finishMessages[0], "Error writing data to file \"" + path + "\": " + c.message);
    }
}

TEST_F(SampleBackgroundWriterTest, LargeFilesSwitchToRf64ThroughTheSizeSeam) {
    class SmallRiffWriter : public ObservedWriter {
    protected:
        void doOpen(engine::WaveSampleFile& file, engine::Filename& path) override {
            // The limit has to be lowered before the file is opened. 5000 frames of two channels
            // at three bytes are 30000 bytes, well above 4096.
            file.setLargestRiffFileSize(4096);
            ObservedWriter::doOpen(file, path);
        }
    } writer;
    std::string const path = directory.file("large.wav");
    writer.queueOpen(base::core::String(path.c_str()), describe(2, 48000), 0);
    BufferPtr input = ramp(5000, 2, 0);
    writer.queueWriteData(*input, 0, 5000);
    writer.queueClose();
    writer.ping();
    std::ifstream file(path, std::ios::binary);
    char magic[4] = {};
    file.read(magic, 4);
    EXPECT_EQ(std::string(magic, 4), "RF64");
    std::string const info = capture("sndfile-info '" + path + "' 2>&1");
    // The frame count must still be readable after the switch, so the sizes in the larger header
    // are checked too, not just the four letters.
    EXPECT_NE(info.find("Frames      : 5000"), std::string::npos) << info;
}

// Several audio threads queue for their own writers at once; the one writer thread serves them all.
TEST_F(SampleBackgroundWriterTest, StressManyProducersShareTheWriterThread) {
    constexpr int THREADS = 4;
    constexpr uint32_t FRAMES = 20000;
    std::vector<std::unique_ptr<ObservedWriter>> writers;
    // The writers are created before any thread starts, so the vector doesn't change while the
    // threads index it.
    for (int t = 0; t < THREADS; ++t)
        writers.emplace_back(new ObservedWriter());
    std::vector<std::thread> threads;
    for (int t = 0; t < THREADS; ++t)
        threads.emplace_back([&, t] {
            ObservedWriter& writer = *writers[t];
            // File id and recording number both derive from t, so each thread has its own file and
            // its own report to look for.
            writer.queueOpen(t + 1, base::core::String("Stress"), t + 1, describe(2, 48000), 17);
            BufferPtr input = ramp(500, 2, 0);
            // 40 buffers with the same content: this test checks lengths and reports, not samples.
            for (uint32_t done = 0; done < FRAMES; done += 500)
                writer.queueWriteData(*input, 0, 500);
            writer.queueAddWarpMarker(0, 0);
            writer.queueClose();
            // Each thread waits for its own writer here, so after the joins no report is
            // outstanding.
            writer.ping();
        });
    for (std::thread& thread : threads)
        thread.join();
    for (int t = 0; t < THREADS; ++t) {
        std::lock_guard<std::mutex> lock(writers[t]->mutex);
        ASSERT_EQ(writers[t]->finished.size(), 1u);
        EXPECT_EQ(writers[t]->finished[0].fileId, t + 1);
        // 20000 frames less the 17 of latency are 19983 for each file, whatever the order in which
        // the threads were served.
        EXPECT_EQ(writers[t]->finished[0].length, FRAMES - 17);
        EXPECT_EQ(writers[t]->finished[0].message, "");
    }
    EXPECT_EQ(SampleBackgroundWriter::getPoolBlocksInUse(), 0);
}

} // namespace
