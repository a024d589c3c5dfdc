// The ALSA device on libasound's own null and file PCMs: what open() negotiates, the period loop with
// memory-mapped and read/write access moving the engine's audio to a file and from one, the host times it
// hands the engine, and the end of a thread whose stream cannot go on.
#include "base/core/Exception.h"
#include "src/main/model-cpp/preferences/test/AlsaTestSupport.h"
#include "src/main/cpp/core/Context.h"
#include "src/main/cpp/dsp/AudioBuffer.h"
#include "src/main/model-cpp/preferences/alsa/AlsaIoDevice.h"
#include "src/main/model-cpp/preferences/alsa/AlsaSampleConversion.h"
#include "src/main/model-cpp/preferences/AudioIoDevice.h"
#include "src/main/model-cpp/preferences/HostTimeSmoothing.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

using alsatest::ChunkEngine;
using alsatest::eventually;
using alsatest::ObservedAlsaIoDevice;
using alsatest::ONE_CARD_IDENTIFIER;
using alsatest::FilePcm;
using alsatest::ScriptedAlsa;
using alsatest::ScriptedSide;
using base::core::SmartPtr;
using namespace mvr::preferences;

// Folds success and failure into one comparable string, so a single EXPECT_EQ checks both whether
// the action threw and what it said. IOException is the only type caught; anything else leaves the
// helper and fails the test.
std::string messageOf(std::function<void()> const& action) {
    try {
        action();
    } catch (base::core::IOException const& e) {
        return modeltest::text(e.getMessage());
    }
    return "no exception";
}

// A device of the one played card; the model device stays with the test.
struct Opened {
    // The declaration order matters on destruction: members go in reverse, so the device goes
    // first, then the model it was built from, then the scripted library. A test that adds a
    // member the device uses should declare it above the device.
    SmartPtr<ScriptedAlsa> alsa = alsatest::oneCard();
    SmartPtr<AudioIoDevice> model;
    SmartPtr<ObservedAlsaIoDevice> device;

    // Builds the model but no device, so a test can still script the library or change the model
    // before make(). Despite the struct's name nothing is open yet; the test calls open() itself,
    // which lets it capture the output or expect a failure.
    Opened(double rate = 48000, int32_t block = 256, int32_t inputs = 2, int32_t outputs = 2) {
        model = alsatest::modelDevice(ONE_CARD_IDENTIFIER, rate, block, inputs, outputs);
    }
    // The returned pointer is borrowed: the device belongs to this object's member and ends with
    // it. A second call would replace the first device without stopping or closing it here.
    ObservedAlsaIoDevice* make() {
        device = new ObservedAlsaIoDevice(model.get(), alsa);
        return device.get();
    }
    // Cleans up when an ASSERT leaves a test early. Tests that have already stopped and closed
    // pass through here too, so both calls have to tolerate being repeated, and the check covers a
    // test that never called make().
    ~Opened() {
        if (device) {
            device->stopProcessing();
            device->close();
        }
    }
};

// The formats and accesses the played device offers beyond its first choice.
std::vector<snd_pcm_format_t> allFormatsBut(snd_pcm_format_t kept) {
    // The result is a refusal list: given to a side's refusedFormats, it leaves `kept` as the one
    // format of AlsaSampleConversion::FORMATS still on offer. A value that is not in FORMATS, such
    // as the cast -1 of the "no format" case, matches nothing and so refuses the whole list.
    std::vector<snd_pcm_format_t> refused;
    for (snd_pcm_format_t format : AlsaSampleConversion::FORMATS)
        if (format != kept)
            refused.push_back(format);
    return refused;
}

// The counterpart of allFormatsBut for refusedAccesses, over the four access types listed here. A
// cast -1 equals none of them, which is how the "no access" case refuses all four.
std::vector<snd_pcm_access_t> allAccessesBut(snd_pcm_access_t kept) {
    std::vector<snd_pcm_access_t> refused;
    for (snd_pcm_access_t access : {SND_PCM_ACCESS_MMAP_INTERLEAVED, SND_PCM_ACCESS_MMAP_NONINTERLEAVED,
                                    SND_PCM_ACCESS_RW_INTERLEAVED, SND_PCM_ACCESS_RW_NONINTERLEAVED})
        if (access != kept)
            refused.push_back(access);
    return refused;
}

// Each case takes away the choices that an earlier case settled on, so together the cases pin the
// order of preference: memory-mapped before read/write, interleaved before non-interleaved. The
// last case refuses everything but S16_LE, so it does not show what, if anything, ranks between
// S24_3LE and S16_LE.
TEST(AlsaDeviceTest, OpenTakesTheFirstAccessAndFormatTheStreamOffers) {
    struct {
        // The same refusals go to capture and playback, which is why one expected access and one
        // expected format are enough for both sides.
        std::vector<snd_pcm_access_t> refusedAccesses;
        std::vector<snd_pcm_format_t> refusedFormats;
        snd_pcm_access_t access;
        snd_pcm_format_t format;
    } const cases[] = {
        {{}, {}, SND_PCM_ACCESS_MMAP_INTERLEAVED, SND_PCM_FORMAT_FLOAT_LE},
        {{SND_PCM_ACCESS_MMAP_INTERLEAVED}, {SND_PCM_FORMAT_FLOAT_LE}, SND_PCM_ACCESS_MMAP_NONINTERLEAVED,
         SND_PCM_FORMAT_S32_LE},
        {{SND_PCM_ACCESS_MMAP_INTERLEAVED, SND_PCM_ACCESS_MMAP_NONINTERLEAVED},
         {SND_PCM_FORMAT_FLOAT_LE, SND_PCM_FORMAT_S32_LE},
         SND_PCM_ACCESS_RW_INTERLEAVED,
         SND_PCM_FORMAT_S24_3LE},
        {allAccessesBut(SND_PCM_ACCESS_RW_NONINTERLEAVED), allFormatsBut(SND_PCM_FORMAT_S16_LE),
         SND_PCM_ACCESS_RW_NONINTERLEAVED, SND_PCM_FORMAT_S16_LE},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(snd_pcm_access_name(c.access));
        // A new card and device for each case, so no refusal or count carries over from the one
        // before.
        Opened o;
        for (ScriptedSide* side : {&o.alsa->capture, &o.alsa->playback}) {
            side->refusedAccesses = c.refusedAccesses;
            side->refusedFormats = c.refusedFormats;
        }
        AlsaIoDevice* device = o.make();
        testing::internal::CaptureStdout();
        // Going through messageOf keeps an exception from skipping the call that ends the capture;
        // googletest allows one stdout capture at a time, so the next case could not start its
        // own.
        EXPECT_EQ(messageOf([&] { device->open(); }), "no exception");
        std::string const output = testing::internal::GetCapturedStdout();
        EXPECT_TRUE(device->isOpen());
        EXPECT_EQ(device->getCaptureAccess(), c.access);
        EXPECT_EQ(device->getPlaybackAccess(), c.access);
        EXPECT_EQ(device->getCaptureFormat(), c.format);
        EXPECT_EQ(device->getPlaybackFormat(), c.format);
        EXPECT_NE(output.find(std::string("   `-> chosen pcm access: ") + snd_pcm_access_name(c.access) + "\n"),
                  std::string::npos)
            << output;
        EXPECT_NE(output.find(" -- Configuring input PCM\n"), std::string::npos);
        EXPECT_NE(output.find(" -- Configuring output PCM\n"), std::string::npos);
        EXPECT_NE(output.find("open device succeed\n"), std::string::npos);
        // The latencies are one period, on the device and in the model.
        EXPECT_EQ(device->getUsedBlockSize(), 256);
        EXPECT_EQ(device->getInputLatencyInSamples(1), 256);
        EXPECT_EQ(device->getOutputLatencyInSamples(), 256);
        EXPECT_EQ(o.model->getActiveInputLatency(), 256);
        EXPECT_EQ(o.model->getActiveOutputLatency(), 256);
        device->close();
        EXPECT_FALSE(device->isOpen());
        // Counts the streams still open in the scripted library: zero means that close() gave back
        // both the capture and the playback handle.
        EXPECT_EQ(o.alsa->pcmsOpen.load(), 0);
        // Closing twice is harmless.
        device->close();
    }
}

TEST(AlsaDeviceTest, ARateLeftToTheDeviceIsTheFirstTheCaptureAcceptsAndThePlaybackFollows) {
    // Rate 0 and block size 0 leave both choices to the device.
    Opened o(0, 0);
    // Only the capture side refuses 44100. Playback would accept it, so a playback side that
    // searched for itself would have 44100 at the head of its list.
    o.alsa->capture.refusedRates = {44100};
    AlsaIoDevice* device = o.make();
    testing::internal::CaptureStdout();
    device->open();
    std::string const output = testing::internal::GetCapturedStdout();
    EXPECT_EQ(device->getUsedSampleRate(), 48000.0);
    // The recorded attempts, in order: capture tries 44100, is refused and settles on 48000.
    // Playback is asked once, for the rate capture ended with, so the two sides cannot drift to
    // different rates.
    EXPECT_EQ(o.alsa->ratesSet[SND_PCM_STREAM_CAPTURE], (std::vector<unsigned>{44100, 48000}));
    EXPECT_EQ(o.alsa->ratesSet[SND_PCM_STREAM_PLAYBACK], (std::vector<unsigned>{48000}));
    EXPECT_NE(output.find("   `-> sample rate: 48000\n"), std::string::npos) << output;
    // Block size 0: a period of 256 frames in a buffer of 512 is asked for on both sides.
    for (int stream : {SND_PCM_STREAM_CAPTURE, SND_PCM_STREAM_PLAYBACK}) {
        EXPECT_EQ(o.alsa->requestedPeriod[stream], 256u);
        EXPECT_EQ(o.alsa->requestedBuffer[stream], 512u);
    }
    EXPECT_EQ(device->getUsedBlockSize(), 256);
}

// Each case breaks one step of open() and expects that step's own message, so the table also fixes
// the wording. The scripts change the library before the device is made and leave the model alone;
// that is why "card gone" still reports the full identifier that was looked for.
TEST(AlsaDeviceTest, OpenFailsWithTheStepThatFailed) {
    struct {
        char const* name;
        double rate;
        int32_t inputs;
        int32_t outputs;
        // Rate 44100 in "fixed rate refused" is an explicit wish, so its refusal is an error even
        // though the card would take another rate. "no rate at all" uses rate 0, where a refusal
        // normally leads to the next candidate.
        std::function<void(ScriptedAlsa&)> script;
        char const* message;
    } const cases[] = {
        {"no channels", 48000, 0, 0, [](ScriptedAlsa&) {}, "Device has no output and no input configured."},
        {"card gone", 48000, 2, 2, [](ScriptedAlsa& a) { a.cards.clear(); },
         "Could not find hardware device for: Test Card;Test PCM;HDA:1234;snd_test;0;0"},
        {"busy", 48000, 2, 2, [](ScriptedAlsa& a) { a.playback.openError = -EBUSY; },
         "ALSA: error: snd_pcm_open(\"hw:0,0\"): Device or resource busy"},
        {"fixed rate refused", 44100, 2, 2, [](ScriptedAlsa& a) { a.capture.refusedRates = {44100}; },
         "ALSA: snd_pcm_hw_params_set_rate: Invalid argument"},
        {"no rate at all", 0, 0, 2,
         [](ScriptedAlsa& a) {
             // Has to cover each rate the device tries on its own: if it tried one that is not in
             // this list, open() would succeed and the case would fail. With no inputs configured,
             // the playback side does the choosing here.
             a.playback.refusedRates = {44100, 48000, 88200, 96000, 176400, 192000, 352800, 384000};
         },
         "ALSA: snd_pcm_hw_params_set_rate: Invalid argument"},
        {"no access", 48000, 2, 2,
         [](ScriptedAlsa& a) { a.capture.refusedAccesses = allAccessesBut(snd_pcm_access_t(-1)); },
         "No supported access"},
        {"no format", 48000, 2, 2,
         [](ScriptedAlsa& a) { a.playback.refusedFormats = allFormatsBut(snd_pcm_format_t(-1)); },
         "No supported format"},
        {"periods differ", 48000, 2, 2, [](ScriptedAlsa& a) { a.playback.periodReadBack = 512; },
         "Different values for period_size in input and output: 256 != 512"},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        Opened o(c.rate, 256, c.inputs, c.outputs);
        c.script(*o.alsa);
        AlsaIoDevice* device = o.make();
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        // The message is kept and checked after both captures have ended, so that a failure report
        // is printed to the real output and not swallowed.
        std::string const message = messageOf([&] { device->open(); });
        testing::internal::GetCapturedStderr();
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(message, c.message);
        // What was opened before the failure goes with close().
        device->close();
        // Matters most for "busy" and "periods differ", where the trouble lies on the playback
        // side and a capture stream may already be open.
        EXPECT_EQ(o.alsa->pcmsOpen.load(), 0);
    }
}

TEST(AlsaDeviceTest, RefusedTimeStampsOrTheModelsOverrideMeanApproximateTiming) {
    // The control case: with time stamps accepted and no override, timing is not approximate, so
    // the two cases below show the effect of their one change.
    Opened plain;
    plain.make()->open();
    EXPECT_FALSE(plain.device->usesApproximateTiming());

    Opened refused;
    // Refusing the time stamp mode does not make open() fail. The error is printed and the device
    // falls back to approximate timing, and a refusal on the playback side alone is enough for
    // that.
    refused.alsa->playback.tstampModeResult = -EINVAL;
    refused.make();
    testing::internal::CaptureStderr();
    refused.device->open();
    std::string const errors = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(refused.device->usesApproximateTiming());
    EXPECT_NE(errors.find("ALSA: error: sw_params_set_tstamp_mode: Invalid argument\n"), std::string::npos) << errors;

    Opened overridden;
    // Set before make(), and the device is never opened: the model's override shows in the answer
    // without any negotiation with the library.
    overridden.model->doSetOverrideDriverTiming(true);
    EXPECT_TRUE(overridden.make()->usesApproximateTiming());
}

TEST(AlsaDeviceTest, ApproximateTimesStartAtTheClockAndFollowItSmoothly) {
    // 480 frames at 48000 Hz: a period of exactly 10 ms; the device is not open, so no output latency.
    Opened o(48000, 480);
    AlsaIoDevice* device = o.make();
    int64_t const start = 1000000000;
    int64_t const step = 10000000;
    // The first call has no prediction to follow, so it returns the clock as given and sets the
    // starting point for the calls after it.
    EXPECT_EQ(device->nextApproximatePeriodTime(start), start);
    struct {
        // Small drifts move the prediction by a 256th: 2560 ns late gives 10 ns. With a clock of
        // 1010002560 the call returns 1010000000, and the next prediction is 1010000000 + 10 +
        // 10000000 = 1020000010. The last two drifts exceed 50 ms, so the prediction jumps by the
        // whole drift and restarts from the clock; a 256th of 51200000 would have been 200000.
        int64_t drift; // of the clock from the prediction
        int64_t pull;  // of the following prediction
    } const cases[] = {
        {2560, 10}, {-2560, -10}, {0, 0}, {51200000, 51200000}, {-60000000, -60000000},
    };
    int64_t predicted = start + step;
    for (auto const& c : cases) {
        SCOPED_TRACE(c.drift);
        // The returned time is the old prediction even when the clock has jumped. A drift takes
        // effect in the following call, which is why the pull is added only after this check.
        EXPECT_EQ(device->nextApproximatePeriodTime(predicted + c.drift), predicted);
        predicted += c.pull + step;
    }
    // Checks the pull of the last case, which no further round of the loop would see.
    EXPECT_EQ(device->nextApproximatePeriodTime(predicted), predicted);
}

// The files of one test's file PCMs, all in a temporary directory of the test that goes at the end. The
// capture stream's copy of what it read goes there too, so nothing is written outside it.
bool threadNamed(char const* name) {
    // Linux lists a process's threads as directories here, each with the thread's name in `comm`.
    // The kernel cuts names to 15 characters, so a longer argument would never match.
    DIR* tasks = opendir("/proc/self/task");
    if (!tasks)
        return false;
    bool found = false;
    while (dirent* entry = readdir(tasks)) {
        // A thread that ends during the scan leaves a file that cannot be opened; getline then
        // fails and the entry is skipped. The entry ".." leads to the process's own comm, which
        // merely names the main thread a second time.
        std::ifstream comm(std::string("/proc/self/task/") + entry->d_name + "/comm");
        std::string line;
        if (std::getline(comm, line) && line == name)
            found = true;
    }
    closedir(tasks);
    return found;
}

// Counts in samples, not frames: channel c of frame f in a stereo file is sample 2 * f + c. The
// bytes are joined low byte first whatever the host's order, for example 0x00 0x9C gives 0x9C00,
// which is -25600.
int16_t s16At(std::vector<uint8_t> const& bytes, size_t sample) {
    return int16_t(uint16_t(bytes[2 * sample]) | uint16_t(bytes[2 * sample + 1]) << 8);
}

// The engine's output on the two channels of a frame: buffer channel 0 goes to device channel 1.
int16_t expectedOutput(size_t frame, int deviceChannel) {
    // A ramp from -100 to 99 that repeats after 200 frames. Frame 0 is written as -100 / 128 =
    // -0.78125, which becomes -25600 on device channel 1, and half of that, -12800, on channel 0.
    // The values convert without rounding or clipping. As 200 does not divide 256, neighbouring
    // periods differ, so a dropped or repeated period shows up.
    int const step = int(frame % 200) - 100;
    return int16_t(deviceChannel == 1 ? step * 256 : step * 128);
}

TEST(AlsaDeviceTest, ThePeriodLoopWritesTheEnginesOutputToThePlaybackStream) {
    struct {
        snd_pcm_access_t access;
        // Periods of silence before the engine's first (memory-mapped: the one committed ahead) and
        // periods the first period of the engine is written (read/write: once ahead at the start).
        int silentPeriods;
        int firstPeriodCopies;
    } const cases[] = {
        {SND_PCM_ACCESS_MMAP_INTERLEAVED, 1, 1},
        {SND_PCM_ACCESS_MMAP_NONINTERLEAVED, 1, 1},
        {SND_PCM_ACCESS_RW_INTERLEAVED, 0, 2},
        {SND_PCM_ACCESS_RW_NONINTERLEAVED, 0, 2},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(snd_pcm_access_name(c.access));
        // Declared before the device holder, so the temporary directory outlives the streams that
        // write into it, even when an ASSERT returns early.
        FilePcm files;
        Opened o(48000, 256, 0, 2);
        o.alsa->configuration = files.configuration();
        o.alsa->playback.refusedAccesses = allAccessesBut(c.access);
        o.alsa->playback.refusedFormats = allFormatsBut(SND_PCM_FORMAT_S16_LE);
        // About a period a millisecond, so that the file stays small.
        o.alsa->playback.pace = std::chrono::microseconds(1000);
        AlsaIoDevice* device = o.make();
        device->open();
        ASSERT_EQ(device->getPlaybackAccess(), c.access);

        ChunkEngine engine(device);
        engine::AudioBuffer* buffer = engine::AudioBuffer::create(256, 2);
        // Runs on across chunks, so the ramp is continuous over the engine's whole output. The
        // callback advances it on the device thread; the test reads it only after engine.stop().
        size_t frame = 0;
        // Entry j names the device channel that buffer channel j goes to. The swap makes a mix-up
        // of the two directions visible, since the second channel has half the level.
        int const channels[] = {1, 0};
        engine.root()->onChunk = [&](engine::Context const* context) {
            float* data = buffer->data();
            for (unsigned i = 0; i < context->getLen(); ++i, ++frame) {
                float const step = float(int(frame % 200) - 100) / 128.0f;
                data[2 * i] = step;
                data[2 * i + 1] = step / 2.0f;
            }
            buffer->afterWrite(false);
            device->pushOutput(buffer, channels, 2, context->getLen(), context->getIoDeviceOffset());
        };
        // The engine is attached before the device thread starts. Otherwise an unknown number of
        // silent periods would come first and the lead computed below would not hold.
        engine.start();
        device->startProcessing();
        EXPECT_TRUE(eventually([&] { return engine.root()->chunks() >= 8; }));
        EXPECT_TRUE(threadNamed("AlsaPcm"));
        engine.stop();
        size_t const engineFrames = frame;
        // Without an engine the device goes on playing silence.
        EXPECT_TRUE(eventually([&] { return files.writtenSize() > (engineFrames + 2048) * 4; }));
        device->stopProcessing();
        device->close();
        std::free(buffer);

        std::vector<uint8_t> const bytes = files.written();
        size_t const frames = bytes.size() / 4;
        // Frames in the file before the engine's output runs on unbroken. Both kinds of access
        // give 256, by different routes: memory-mapped 1 + 1 - 1 periods, all silence, and
        // read/write 0 + 2 - 1 periods, the extra copy of the engine's first one.
        size_t const lead = size_t(c.silentPeriods + c.firstPeriodCopies - 1) * 256;
        ASSERT_GT(frames, lead + engineFrames);
        size_t mismatches = 0;
        for (size_t f = 0; f < frames; ++f) {
            for (int channel = 0; channel < 2; ++channel) {
                int16_t expected = 0;
                // With read/write access, file frames 100 and 356 both expect engine frame 100:
                // the first from the copy written ahead, the second from the regular run. With
                // memory-mapped access, frame 100 is silence and frame 356 is engine frame 100.
                // Frames after the engine's last keep the initial 0.
                if (f < size_t(c.silentPeriods) * 256)
                    expected = 0;
                else if (f < lead)
                    expected = expectedOutput(f - size_t(c.silentPeriods) * 256, channel);
                else if (f < lead + engineFrames)
                    expected = expectedOutput(f - lead, channel);
                // The counter moves only on a mismatch because && stops before it otherwise; the
                // first five are reported in detail and the rest are just counted.
                if (s16At(bytes, 2 * f + size_t(channel)) != expected && mismatches++ < 5)
                    ADD_FAILURE() << "frame " << f << " channel " << channel << ": "
                                  << s16At(bytes, 2 * f + size_t(channel)) << " != " << expected;
            }
        }
        EXPECT_EQ(mismatches, 0u);
        EXPECT_EQ(o.device->deaths.load(), 0);
        // A spent budget would mean that the file PCM had stopped taking frames, and the
        // comparison would have covered a stream cut short.
        EXPECT_FALSE(o.alsa->budgetSpent);
    }
}

TEST(AlsaDeviceTest, ThePeriodLoopReadsTheCaptureStreamIntoTheListedChannels) {
    struct {
        snd_pcm_access_t access;
        snd_pcm_format_t format;
    } const cases[] = {
        {SND_PCM_ACCESS_MMAP_INTERLEAVED, SND_PCM_FORMAT_S16_LE},
        {SND_PCM_ACCESS_RW_INTERLEAVED, SND_PCM_FORMAT_S16_LE},
        {SND_PCM_ACCESS_MMAP_INTERLEAVED, SND_PCM_FORMAT_S32_LE},
        {SND_PCM_ACCESS_RW_INTERLEAVED, SND_PCM_FORMAT_S24_3LE},
        {SND_PCM_ACCESS_RW_NONINTERLEAVED, SND_PCM_FORMAT_FLOAT_LE},
        {SND_PCM_ACCESS_MMAP_NONINTERLEAVED, SND_PCM_FORMAT_S16_LE},
    };
    // Six periods are compared. The input file holds twice as many frames, so the compared part
    // does not depend on what a read near the end of the file returns.
    constexpr size_t FRAMES = 256 * 6;
    for (auto const& c : cases) {
        SCOPED_TRACE(testing::Message() << snd_pcm_access_name(c.access) << " " << snd_pcm_format_name(c.format));
        FilePcm files;
        // Device channel 0 holds frame / 1024, channel 1 its negative, in the stream's format.
        std::vector<uint8_t> input;
        // Bytes per sample in the file: 2 for S16_LE, 3 for S24_3LE and 4 for the other two, which
        // is also the size of the sample buffer below.
        size_t const width = size_t(snd_pcm_format_physical_width(c.format) / 8);
        for (size_t f = 0; f < FRAMES * 2; ++f) {
            for (int channel = 0; channel < 2; ++channel) {
                uint8_t sample[4];
                // Multiples of 1/1024 fit exactly into each of the formats used, S16 included
                // (1/1024 is 32 steps of 1/32768). That is what permits the exact float comparison
                // at the end.
                float const value = float(f % 1024) / 1024.0f * (channel == 0 ? 1.0f : -1.0f);
                AlsaSampleConversion::writeSample(c.format, value, sample);
                input.insert(input.end(), sample, sample + width);
            }
        }
        files.writeInput(input);
        Opened o(48000, 256, 2, 0);
        o.alsa->configuration = files.configuration();
        o.alsa->capture.refusedAccesses = allAccessesBut(c.access);
        o.alsa->capture.refusedFormats = allFormatsBut(c.format);
        // The file PCM fills its capture ring only where it is mapped, so a period that wraps round a ring
        // of 513 frames would continue in frames it has not filled yet; a hardware ring is filled whole.
        o.alsa->capture.periodsDirection = 0;
        o.alsa->capture.pace = std::chrono::microseconds(1000);
        AlsaIoDevice* device = o.make();
        device->open();

        ChunkEngine engine(device);
        // Three buffer channels from two device channels, swapped; the third has no device input.
        engine::AudioBuffer* buffer = engine::AudioBuffer::create(256, 4);
        std::vector<float> received(FRAMES * 3);
        size_t frame = 0;
        // Entry j names the device channel that buffer channel j is filled from. Channel 7 does
        // not exist on a device with two inputs and has to come out as silence.
        int const channels[] = {1, 0, 7};
        engine.root()->onChunk = [&](engine::Context const* context) {
            // Fills the buffer with a non-zero value before each read, so the zeros expected in
            // the channel without an input and in the unlisted fourth channel prove that pullInput
            // cleared them.
            buffer->setUncompressedValue(0.75f, 256);
            device->pullInput(buffer, channels, 3, context->getLen(), context->getIoDeviceOffset());
            // Chunks keep coming until the engine is stopped, so the bound on `frame` keeps later
            // ones from writing past the end of `received`.
            for (unsigned i = 0; i < context->getLen() && frame < FRAMES; ++i, ++frame)
                for (int j = 0; j < 3; ++j)
                    received[frame * 3 + size_t(j)] = buffer->data()[i * 4 + unsigned(j)];
            EXPECT_EQ(buffer->data()[3], 0.0f);
        };
        engine.start();
        device->startProcessing();
        EXPECT_TRUE(eventually([&] { return engine.root()->chunks() >= 8; }));
        engine.stop();
        device->stopProcessing();
        device->close();
        std::free(buffer);

        size_t mismatches = 0;
        for (size_t f = 0; f < FRAMES; ++f) {
            float const value = float(f % 1024) / 1024.0f;
            // The swap of `channels` applied to the input: frame 256 was written as 0.25 and -0.25
            // and is expected as -0.25, 0.25 and 0. At frame 0 the negative zero compares equal to
            // zero.
            float const expected[] = {-value, value, 0.0f};
            for (int j = 0; j < 3; ++j)
                if (received[f * 3 + size_t(j)] != expected[j] && mismatches++ < 5)
                    ADD_FAILURE() << "frame " << f << " channel " << j << ": " << received[f * 3 + size_t(j)]
                                  << " != " << expected[j];
        }
        EXPECT_EQ(mismatches, 0u);
        EXPECT_FALSE(o.alsa->budgetSpent);
    }
}

TEST(AlsaDeviceTest, ADeviceWithInputsOnlyStampsPeriodsWithTheWallClock) {
    Opened o(48000, 256, 2, 0);
    AlsaIoDevice* device = o.make();
    device->open();
    ChunkEngine engine(device);
    std::vector<int64_t> times;
    // Reserved ahead, and the callback stops at 64 entries, so storing a time never allocates on
    // the device thread.
    times.reserve(64);
    engine.root()->onChunk = [&](engine::Context const* context) {
        if (times.size() < 64)
            times.push_back(context->getBlockTimeNanos());
    };
    int64_t const before = realtimeClockNanos();
    engine.start();
    device->startProcessing();
    EXPECT_TRUE(eventually([&] { return engine.root()->chunks() >= 64; }));
    engine.stop();
    device->stopProcessing();
    int64_t const after = realtimeClockNanos();
    ASSERT_EQ(times.size(), 64u);
    // The null PCM runs unpaced, so the prediction runs ahead of the clock until it is 50 ms away and
    // starts from the clock again: every time lies between the start and the end plus that distance
    // (and a period and the output latency).
    int64_t const period = 256 * NANOS_PER_SECOND / 48000;
    // The first time is the clock itself and the second is exactly one period later, 5333333 ns. A
    // correction towards the clock can show from the third time on.
    EXPECT_EQ(times[1] - times[0], period);
    for (size_t i = 0; i < times.size(); ++i) {
        EXPECT_GE(times[i], before) << i;
        EXPECT_LE(times[i], after + HOST_TIME_TOLERANCE_NANOS + 2 * period) << i;
    }
    EXPECT_EQ(o.device->deaths.load(), 0);
}

TEST(AlsaDeviceTest, AStreamThatCannotGoOnEndsTheThreadAndReportsItDead) {
    // In each case open() succeeds and the failure comes from the running thread. The first case
    // lets capture fall back to read/write while playback stays memory-mapped: each side is valid
    // alone, but the loop has no method that serves both.
    struct {
        char const* name;
        std::function<void(ScriptedAlsa&)> script;
        char const* message;
    } const cases[] = {
        {"access methods differ",
         [](ScriptedAlsa& a) {
             a.capture.refusedAccesses = {SND_PCM_ACCESS_MMAP_INTERLEAVED, SND_PCM_ACCESS_MMAP_NONINTERLEAVED};
         },
         "No I/O method selected for ALSA"},
        {"overrun not recovered (memory-mapped)",
         [](ScriptedAlsa& a) {
             // The forced state makes the stream look broken, and the failing recovery result
             // keeps the loop from repairing it, so the thread has to give up.
             a.capture.forcedState = SND_PCM_STATE_XRUN;
             a.capture.recoverResult = -EIO;
         },
         "ALSA: error: XRUN recovery failed: Input/output error"},
        {"suspend not recovered",
         [](ScriptedAlsa& a) {
             a.playback.forcedState = SND_PCM_STATE_SUSPENDED;
             a.playback.recoverResult = -ENODEV;
         },
         "ALSA: error: SUSPEND recovery failed: No such device"},
        {"underrun not recovered (read/write)",
         [](ScriptedAlsa& a) {
             // Both sides must refuse memory mapping here. Refusing it on one side would end in
             // the "No I/O method selected" case before any write was tried.
             for (ScriptedSide* side : {&a.capture, &a.playback})
                 side->refusedAccesses = {SND_PCM_ACCESS_MMAP_INTERLEAVED, SND_PCM_ACCESS_MMAP_NONINTERLEAVED};
             a.playback.forcedState = SND_PCM_STATE_XRUN;
             a.playback.recoverResult = -EIO;
         },
         "ALSA: snd_pcm_write: Input/output error"},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        Opened o;
        c.script(*o.alsa);
        ObservedAlsaIoDevice* device = o.make();
        device->open();
        ChunkEngine engine(device);
        engine.start();
        // Begins before the thread does, because the thread prints its error itself, possibly at
        // once. Waiting for the death before ending the capture relies on the message being
        // written before the death is reported.
        testing::internal::CaptureStderr();
        device->startProcessing();
        EXPECT_TRUE(eventually([&] { return device->deaths.load() == 1; }));
        std::string const errors = testing::internal::GetCapturedStderr();
        EXPECT_NE(errors.find(std::string(c.message) + "\n"), std::string::npos) << errors;
        // The streams are stopped, and the watchdog's recovery finds a thread that no longer loops.
        EXPECT_EQ(o.alsa->drops.load(), 2);
        testing::internal::CaptureStdout();
        EXPECT_FALSE(device->recoverDueToDeviceNotResponding());
        std::string const output = testing::internal::GetCapturedStdout();
        // rfind with position 0 tests for a prefix. Only the beginning and the end of the output
        // are fixed here; the text between them is left open, except that it must not announce a
        // chance of recovery.
        EXPECT_EQ(output.rfind("trying to recover pcm device\n", 0), 0u) << output;
        EXPECT_NE(output.find("failed to recover PCM\n"), std::string::npos) << output;
        EXPECT_EQ(output.find("recover chance"), std::string::npos) << output;
        EXPECT_FALSE(device->isProcessing());
        engine.stop();
        device->stopProcessing();
        device->close();
        EXPECT_EQ(o.alsa->pcmsOpen.load(), 0);
        // Still one: stopping and closing a device whose thread has already died must not report a
        // second death.
        EXPECT_EQ(device->deaths.load(), 1);
    }
}

TEST(AlsaDeviceTest, AFilePcmThatHasSpentItsBudgetEndsTheThreadInsteadOfFillingTheDisk) {
    struct {
        snd_pcm_access_t access;
        char const* message;
    } const cases[] = {
        // The ring that cannot be committed is waited for again, and its position fails for good.
        {SND_PCM_ACCESS_MMAP_INTERLEAVED, "ALSA: error: avail update failed: Input/output error"},
        {SND_PCM_ACCESS_RW_INTERLEAVED, "ALSA: snd_pcm_write: Input/output error"},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(snd_pcm_access_name(c.access));
        FilePcm files;
        Opened o(48000, 256, 0, 2);
        o.alsa->configuration = files.configuration();
        o.alsa->playback.refusedAccesses = allAccessesBut(c.access);
        o.alsa->playback.refusedFormats = allFormatsBut(SND_PCM_FORMAT_S16_LE);
        // Sixteen periods, 4096 frames. At 4 bytes a frame the file may reach 16384 bytes, the
        // limit checked at the end.
        o.alsa->fileFrameBudget = 16 * 256;
        ObservedAlsaIoDevice* device = o.make();
        testing::internal::CaptureStdout();
        device->open();
        testing::internal::GetCapturedStdout();
        // Unpaced and without an engine: only the budget ends it.
        testing::internal::CaptureStderr();
        // No engine is attached, so the thread writes silence until the budget runs out; this
        // shows that the end does not depend on an engine.
        device->startProcessing();
        EXPECT_TRUE(eventually([&] { return device->deaths.load() == 1; }));
        std::string const errors = testing::internal::GetCapturedStderr();
        EXPECT_NE(errors.find(std::string(c.message) + "\n"), std::string::npos) << errors;
        device->stopProcessing();
        device->close();
        EXPECT_TRUE(o.alsa->budgetSpent);
        // An upper bound and not an exact size: what counts is that the frames beyond the budget
        // were refused and not written.
        EXPECT_LE(files.writtenSize(), size_t(16 * 256 * 4));
    }
}

TEST(AlsaDeviceTest, TheWatchdogsRecoveryAlarmsALoopingThread) {
    Opened o;
    AlsaIoDevice* device = o.make();
    testing::internal::CaptureStdout();
    // Without a thread there is nothing to revive.
    EXPECT_FALSE(device->recoverDueToDeviceNotResponding());
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "trying to recover pcm device\nfailed to kill the AlsaPCM thread: No such process\nfailed to recover "
              "PCM\n");

    testing::internal::CaptureStdout();
    device->open();
    testing::internal::GetCapturedStdout();
    ChunkEngine engine(device);
    engine.start();
    device->startProcessing();
    // The thread has looped between two attempts (a period reached the engine) and survives the signal.
    for (int attempt = 0; attempt < 3; ++attempt) {
        // Taken afresh for each attempt, so the wait below proves that the thread has gone round
        // since the previous signal. Without it a second attempt could come too early to find a
        // thread that had looped.
        int const chunks = engine.root()->chunks();
        EXPECT_TRUE(eventually([&] { return engine.root()->chunks() > chunks; }));
        testing::internal::CaptureStdout();
        bool const recovered = device->recoverDueToDeviceNotResponding();
        EXPECT_EQ(testing::internal::GetCapturedStdout(),
                  "trying to recover pcm device\nalarmed the pcm thread, recover chance!\n");
        EXPECT_TRUE(recovered);
        EXPECT_TRUE(device->isProcessing());
    }
    engine.stop();
    device->stopProcessing();
    // Checked after the thread has been stopped, so it covers the three signals as well as the
    // ordinary end. The device is closed by the destructor of `o`.
    EXPECT_EQ(o.device->deaths.load(), 0);
}

} // namespace
