/*
 * Renders a known signal through the rendering device into a temporary wave file and checks the
 * result with the sox command-line tools. The fixture wires a loop engine, a recording root node
 * and an output port to the device; for every chunk the root's callback writes the signal and
 * pushes it to the device. renderToFile drives the engine, and the tests look at the finished file
 * right after it returns. The block size is 256 frames, so expected lengths are multiples of it.
 */
#include "src/main/cpp/test/EngineLoopSupport.h"

#include "src/main/cpp/dsp/AudioBuffer.h"
#include "src/main/cpp/io/RenderingAudioIoDevice.h"
#include "src/main/cpp/port/AudioOutport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace engine;
using engine::test::LoopEngine;
using engine::test::RecordingRoot;

namespace {

class TestRenderingDevice : public RenderingAudioIoDevice {
public:
    TestRenderingDevice() : RenderingAudioIoDevice(nullptr) {}
    // A null engine is ignored, so mEngine keeps the last engine it was given.
    void setEngine(Engine* engine) override {
        if (engine)
            mEngine = engine;
    }
    bool isInputPhysical(int) const override { return false; }
};

// Returns what the command writes to standard output. The exit status is dropped and a pipe that
// can't be opened gives an empty string, so a tool that is not installed shows up as a failed
// comparison in the test.
std::string run(std::string const& command) {
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return out;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
        out.append(buffer, n);
    pclose(pipe);
    return out;
}

std::string trimmed(std::string s) {
    while (!s.empty() && (s.back() == '\n' || s.back() == ' '))
        s.pop_back();
    return s;
}

// The samples of a file as sox decodes them: 16-bit signed, interleaved.
std::vector<int16_t> decode(std::string const& path) {
    std::string const raw = run("sox '" + path + "' -t raw -e signed-integer -b 16 -L - 2>/dev/null");
    std::vector<int16_t> samples(raw.size() / 2);
    // Low byte first: the bytes 00 40 give 0x4000, which is 16384. The step through uint8_t keeps
    // a byte of 0x80 or more from being sign-extended over the other half.
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = int16_t(uint16_t(uint8_t(raw[2 * i])) | uint16_t(uint8_t(raw[2 * i + 1])) << 8);
    return samples;
}

// A document graph whose output is one constant stereo signal pushed to the device every chunk.
struct RenderFixture : ::testing::Test {
    RenderFixture() : device(new TestRenderingDevice), engine(device.get()), output(256, 2) {
        engine.init();
        root = new RecordingRoot;
        root->onChunk = [this](Context const* c) {
            // Only the first frame is written, and afterWrite(true) makes it stand for the whole
            // buffer: the first test finds this pair in each of its 22272 frames. left and right
            // are read again for each chunk.
            float* p = output.getBuffer()->data();
            p[0] = left;
            p[1] = right;
            output.getBuffer()->afterWrite(true);
            int const channels[2] = {0, 1};
            device->pushOutput(output.getBuffer(), channels, 2, c->getLen(), c->getIoDeviceOffset());
        };
        engine.setRootNode(root);
        engine.start();
        // mkdtemp replaces the X characters in place, so this has to be a writable array and not a
        // pointer to a literal.
        char pattern[] = "/tmp/quenda-render-XXXXXX";
        directory = mkdtemp(pattern);
    }
    ~RenderFixture() override { run("rm -rf '" + directory + "'"); }

    // Declared before engine because members are built in this order and the engine's constructor
    // takes the device's pointer.
    base::core::SmartPtr<TestRenderingDevice> device;
    LoopEngine engine;
    AudioOutport output;
    RecordingRoot* root;
    std::string directory;
    float left = 0.5f;
    float right = -0.25f;
};

TEST_F(RenderFixture, TheTestRenderIsASixteenBitWaveFileUntilThePositionIsPassed) {
    std::string const path = directory + "/render.wav";
    // One quarter note at 120 bpm is 22050 frames: 87 blocks of 256 pass it.
    device->renderToFile(base::core::String(path.c_str()), 0.0, 1.0);

    EXPECT_EQ(trimmed(run("soxi -t '" + path + "'")), "wav");
    EXPECT_EQ(trimmed(run("soxi -b '" + path + "'")), "16");
    EXPECT_EQ(trimmed(run("soxi -c '" + path + "'")), "2");
    EXPECT_EQ(trimmed(run("soxi -r '" + path + "'")), "44100");
    // 86 blocks end at frame 22016, short of 22050; the 87th ends at 22272. The last block is
    // written whole and not cut at the position.
    EXPECT_EQ(trimmed(run("soxi -s '" + path + "'")), "22272");
    EXPECT_EQ(trimmed(run("soxi -e '" + path + "'")), "Signed Integer PCM");

    std::vector<int16_t> const samples = decode(path);
    ASSERT_EQ(samples.size(), 2u * 22272u);
    for (size_t f = 0; f < 22272; ++f) {
        // Full scale is 32768: 0.5 gives 16384 and -0.25 gives -8192.
        ASSERT_EQ(samples[2 * f], 16384) << f;
        ASSERT_EQ(samples[2 * f + 1], -8192) << f;
    }
    EXPECT_EQ(root->chunks.size(), 87u);
}

TEST_F(RenderFixture, APositionAlreadyPassedStillRendersOneBlock) {
    std::string const path = directory + "/short.wav";
    // The end lies before the start, yet one block of 256 frames is written, so the position is
    // compared only after a block has been rendered.
    device->renderToFile(base::core::String(path.c_str()), 0.0, -1.0);
    EXPECT_EQ(trimmed(run("soxi -s '" + path + "'")), "256");
}

TEST_F(RenderFixture, OneOutputChannelWritesChannelZeroOnly) {
    device->setOutputChannelCount(1);
    std::string const path = directory + "/mono.wav";
    device->renderToFile(base::core::String(path.c_str()), 0.0, 0.0);
    EXPECT_EQ(trimmed(run("soxi -c '" + path + "'")), "1");
    std::vector<int16_t> const samples = decode(path);
    // With one channel there is one sample per frame. 16384 is the left value; a sample from the
    // right channel would read -8192.
    ASSERT_EQ(samples.size(), 256u);
    EXPECT_EQ(samples[0], 16384);
    EXPECT_EQ(samples[255], 16384);
}

TEST_F(RenderFixture, AnEmptyPathRendersNothing) {
    device->renderToFile(base::core::String(""), 0.0, 4.0);
    EXPECT_TRUE(root->chunks.empty());
    EXPECT_EQ(device->getSamples(), nullptr);
}

TEST_F(RenderFixture, TheDeviceDescribesItself) {
    EXPECT_EQ(device->getUsedBlockSize(), 256);
    EXPECT_EQ(device->getUsedSampleRate(), 44100.0);
    EXPECT_EQ(device->getIoDeviceType(), IoDevice::RENDERING_OR_DUMMY);
    EXPECT_EQ(device->getIoDeviceId(), "rendering");
    EXPECT_EQ(device->getIoDeviceFriendlyName(), "rendering");
    EXPECT_FALSE(device->isRealTime());
    EXPECT_EQ(device->getInputChannelCount(), 0);
    EXPECT_EQ(device->getOutputChannelCount(), 2);
    // Not a device that can recover: the assertion reports it (and throws in the tests).
    EXPECT_THROW(device->recoverDueToDeviceNotResponding(), base::core::AssertionFailedException);
}

} // namespace
