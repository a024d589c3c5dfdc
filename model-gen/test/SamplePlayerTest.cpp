// The sample player's voice on real WAVE files that sox makes: zones started per note-on from single
// samples and multisamples, what a note-off and a missing resource do, the Direct kernel's pitch, channel
// handling and end fade, and the resampling against scipy. The media queue runs its jobs in the calling
// thread, so the blocks a player primes are read before its kernel runs.
#include "model-gen/mavro_core/LoopMode.h"
#include "model-gen/mavro_core/MultisampleResourceClass.h"
#include "model-gen/mavro_core/MultisampleZoneClass.h"
#include "model-gen/mavro_core/MultisampleZoneLogic.h"
#include "model-gen/mavro_core/SampleReferencePrimeLocationClass.h"
#include "model-gen/mavro_core/SingleSampleResourceClass.h"
#include "model-gen/test/ComponentTestSupport.h"
#include "model-gen/test/ModelTestSupport.h"
#include "src/main/cpp/core/PortList.h"
#include "src/main/cpp/io/MediaItem.h"
#include "src/main/cpp/test/DspTestSupport.h"
#include "src/main/cpp/test/EngineTestSupport.h"
#include "src/main/cpp/test/ProcessorTestSupport.h"
#include "src/main/model-cpp/atoms/sampler/SamplePlayerProcessor.h"
#include "src/main/model-cpp/media/SampleReferencePrimeLocation.h"
#include "src/main/model-cpp/sampler/MultiSampleResourceNode.h"
#include "src/main/model-cpp/sampler/MultisampleResource.h"
#include "src/main/model-cpp/sampler/MultisampleZone.h"
#include "src/main/model-cpp/sampler/SamplerResourceData.h"
#include "src/main/model-cpp/sampler/SingleSampleResource.h"
#include "src/main/model-cpp/sampler/SingleSampleResourceNode.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using base::core::SmartPtr;
using engine::test::AudioSource;
using engine::test::EventSource;
using mvr::common_atoms::SamplePlayerProcessor;
using P = SamplePlayerProcessor;

constexpr unsigned FRAMES = 256;
constexpr double RATE = 44100.0;

engine::PortList inPorts() {
    engine::PortList list(17);
    engine::PortType const types[17] = {27, 14, 0, 0, 0, 0, 0, 24, 0, 0, 0, 25, 0, 24, 0, 0, 0};
    for (size_t i = 0; i < 17; ++i)
        list[i] = types[i];
    return list;
}

engine::PortList outPorts() {
    engine::PortList list(7);
    engine::PortType const types[7] = {1, 25, 0, 0, 0, 0, 0};
    for (size_t i = 0; i < 7; ++i)
        list[i] = types[i];
    return list;
}

// One voice with every inport fed by a source the test sets.
struct Voice {
    Voice() : processor(engine::test::makeConfiguredProcessor<P>(inPorts(), outPorts())) {
        for (unsigned i = 0; i < 17; ++i) {
            if (i == P::SOUND)
                processor->connectInport(i, sound.port());
            else if (i == P::TRIGGERS)
                processor->connectInport(i, triggers.port());
            else if (i == P::PLAYBACK_MODE)
                processor->connectInport(i, mode.port());
            else if (i == P::FADE_MODE)
                processor->connectInport(i, fadeMode.port());
            else if (i == P::SCRUB)
                processor->connectInport(i, scrub.port());
            else {
                values[i] = std::make_unique<AudioSource>(FRAMES, 1);
                processor->connectInport(i, values[i]->port());
            }
        }
        set(P::SPEED, 1.0f);
        set(P::LOOP_LENGTH, 1.0f);
        mode.add(engine::IntEvent{INT32_MIN, 0});
        fadeMode.add(engine::IntEvent{INT32_MIN, 0});
        scrub.start(false);
        play(nullptr);
    }
    void set(unsigned inport, float value) { values[inport]->setConstant(value); }
    void play(mvr::core::SamplerResourceData* resource) {
        sound.nextChunk();
        engine::PointerEvent<void> event;
        event.time = INT32_MIN;
        event.pointer = resource;
        sound.add(event);
    }
    void note(unsigned frame, bool on, int key, int velocity = 100, int repeat = 0) {
        engine::NoteTriggerEvent e;
        e.time = engine::time_fx1616(frame * 256);
        e.data[0] = on ? 1 : 0;
        e.data[1] = uint8_t(key);
        e.data[2] = uint8_t(velocity);
        e.data[3] = uint8_t(repeat);
        triggers.add(e);
    }
    // One block; the stereo frames it wrote.
    std::vector<float> block() {
        engine::Context context = engine::test::makeContext(FRAMES, rate);
        processor->process(&context);
        triggers.nextChunk();
        sound.nextChunk();
        scrub.start(scrub.port() ? lastScrub : false);
        engine::AudioBuffer const* audio = engine::test::audioOf(processor.get(), P::AUDIO);
        std::vector<float> out(2 * FRAMES);
        for (unsigned i = 0; i < 2 * FRAMES; ++i)
            out[i] = audio->isCompressed() ? audio->data()[i % 2] : audio->data()[i];
        return out;
    }
    std::vector<float> blocks(unsigned count) {
        std::vector<float> all;
        for (unsigned i = 0; i < count; ++i) {
            std::vector<float> b = block();
            all.insert(all.end(), b.begin(), b.end());
        }
        return all;
    }
    float constantOut(unsigned outport) { return engine::test::audioOf(processor.get(), outport)->data()[0]; }
    bool playing() {
        auto events = engine::test::eventsOf<engine::BoolEvent>(processor->getOutport(P::PLAYING));
        return !events.empty() && events.back().value;
    }

    std::unique_ptr<P> processor;
    EventSource<engine::PointerEvent<void>> sound{27};
    EventSource<engine::NoteTriggerEvent, false> triggers{14};
    EventSource<engine::IntEvent> mode{24};
    EventSource<engine::IntEvent> fadeMode{24};
    engine::test::BoolSource scrub;
    bool lastScrub = false;
    double rate = RATE;
    std::unique_ptr<AudioSource> values[17];
};

class SamplePlayerTest : public componenttest::NodeChangeFixture {
protected:
    static void SetUpTestSuite() {
        NodeChangeFixture::SetUpTestSuite();
        sDir = new engine::test::TemporaryDirectory();
        sox("-r 44100 -c 1 -n -b 24 " + file("sine.wav") + " synth 44100s sine 1000");
        sox("-r 44100 -c 2 -n -b 24 " + file("two.wav") + " synth 44100s sine 500 sine 1500");
    }
    static void TearDownTestSuite() {
        delete sDir;
        sDir = nullptr;
    }
    void TearDown() override {
        voice.reset();
        change([&] {
            samples.clear();
            multi = nullptr;
            zones.clear();
        });
        idle();
        NodeChangeFixture::TearDown();
    }
    static std::string file(std::string const& name) { return sDir->file(name); }
    static void sox(std::string const& arguments) {
        ASSERT_EQ(std::system(("sox " + arguments + " 2>/dev/null").c_str()), 0) << arguments;
    }
    // A single sample of the file from 0 to end seconds, root key 60, full keytrack.
    mvr::core::SingleSampleResourceData* sample(
        std::string const& name, double end = 1.0,
        std::function<void(mvr::core::SingleSampleResource*)> const& more = [](mvr::core::SingleSampleResource*) {}) {
        auto r = modeltest::withDefaults<mvr::core::SingleSampleResource>(
            mvr::core::SingleSampleResourceClass::getInstance());
        change([&] {
            r->doSetLocalPlaybackPath(base::core::String(file(name).c_str()));
            r->doSetSampleStart(0.0);
            r->doSetSampleEnd(end);
            r->doSetLoopEnd(end);
            r->doSetKeytrack(1.0);
            r->doSetRootKey(60);
            more(r.get());
        });
        auto* node = dynamic_cast<mvr::core::SingleSampleResourceNode*>(r->createEngineObjectNodeHierarchy());
        samples.push_back(r);
        return node ? node->getData() : nullptr;
    }
    // A multisample of count full-range round-robin or always-play zones with parameter 1 = 1.
    mvr::core::SamplerResourceData* multisample(int count, int lowSelect = 0) {
        multi =
            modeltest::withDefaults<mvr::core::MultisampleResource>(mvr::core::MultisampleResourceClass::getInstance());
        auto* node = dynamic_cast<mvr::core::MultiSampleResourceNode*>(multi->createEngineObjectNodeHierarchy());
        for (int i = 0; i < count; ++i) {
            auto zone =
                modeltest::withDefaults<mvr::core::MultisampleZone>(mvr::core::MultisampleZoneClass::getInstance());
            sample("sine.wav");
            change([&] {
                zone->doSetLowKey(0);
                zone->doSetHighKey(127);
                zone->doSetLowSelect(lowSelect);
                zone->doSetHighSelect(127);
                zone->doSetZoneLogic(mvr::core::MultisampleZoneLogic::ALWAYS_PLAY);
                zone->doSetZoneParameter1(1.0);
                zone->doSetResource(samples.back().get());
                multi->doAddZone(zone.get(), multi->getZoneCount());
            });
            zones.push_back(zone);
        }
        return node ? node->getData() : nullptr;
    }
    // A multisample of one zone per file, the zones sharing the keys out in the files' order; the files'
    // streams in streams.
    mvr::core::SamplerResourceData* keyZones(std::vector<std::string> const& names,
                                             std::vector<engine::SampleStream*>& streams) {
        multi =
            modeltest::withDefaults<mvr::core::MultisampleResource>(mvr::core::MultisampleResourceClass::getInstance());
        auto* node = dynamic_cast<mvr::core::MultiSampleResourceNode*>(multi->createEngineObjectNodeHierarchy());
        int const count = int(names.size());
        for (int i = 0; i < count; ++i) {
            auto zone =
                modeltest::withDefaults<mvr::core::MultisampleZone>(mvr::core::MultisampleZoneClass::getInstance());
            mvr::core::SingleSampleResourceData* data = sample(names[size_t(i)]);
            if (data == nullptr || data->getMediaRef() == nullptr)
                return nullptr;
            streams.push_back(data->getMediaRef()->getItem()->getSampleStream());
            change([&] {
                zone->doSetLowKey(128 * i / count);
                zone->doSetHighKey(128 * (i + 1) / count - 1);
                zone->doSetResource(samples.back().get());
                multi->doAddZone(zone.get(), multi->getZoneCount());
            });
            zones.push_back(zone);
        }
        return node ? node->getData() : nullptr;
    }
    static double rms(std::vector<float> const& stereo, unsigned channel, size_t from, size_t to) {
        double sum = 0.0;
        for (size_t i = from; i < to; ++i)
            sum += double(stereo[2 * i + channel]) * stereo[2 * i + channel];
        return std::sqrt(sum / double(to - from));
    }
    // Sign changes of one channel per second.
    static double frequency(std::vector<float> const& stereo, unsigned channel, size_t from, size_t to) {
        int crossings = 0;
        for (size_t i = from + 1; i < to; ++i)
            if ((stereo[2 * (i - 1) + channel] < 0.0f) != (stereo[2 * i + channel] < 0.0f))
                ++crossings;
        return crossings / 2.0 * RATE / double(to - from);
    }

    static engine::test::TemporaryDirectory* sDir;
    engine::test::TestEngine testEngine{FRAMES};
    std::unique_ptr<Voice> voice = std::make_unique<Voice>();
    std::vector<SmartPtr<mvr::core::SingleSampleResource>> samples;
    SmartPtr<mvr::core::MultisampleResource> multi;
    std::vector<SmartPtr<mvr::core::MultisampleZone>> zones;
};

engine::test::TemporaryDirectory* SamplePlayerTest::sDir = nullptr;

TEST_F(SamplePlayerTest, WithoutAResourceTheVoiceIsSilentAndNotPlaying) {
    voice->note(0, true, 60);
    std::vector<float> out = voice->block();
    EXPECT_EQ(rms(out, 0, 0, FRAMES), 0.0);
    EXPECT_FALSE(voice->playing());
    for (unsigned o = P::POSITION; o <= P::ZONE_PARAMETER_1 + 2; ++o)
        EXPECT_EQ(voice->constantOut(o), 0.0f) << o;
}

TEST_F(SamplePlayerTest, SpeedAndKeyScaleThePitchAndANoteOffChangesNoAudio) {
    struct Case {
        float speed;
        int key;
        double hertz;
    } const cases[] = {{1.0f, 60, 1000.0}, {2.0f, 60, 2000.0}, {1.0f, 72, 2000.0}, {0.5f, 60, 500.0}};
    for (Case const& c : cases) {
        voice = std::make_unique<Voice>();
        voice->play(sample("sine.wav"));
        voice->set(P::SPEED, c.speed);
        voice->note(0, true, c.key);
        std::vector<float> out = voice->blocks(8);
        EXPECT_TRUE(voice->playing());
        EXPECT_NEAR(frequency(out, 0, 64, 8 * FRAMES), c.hertz, c.hertz * 0.02) << c.speed << " " << c.key;
        EXPECT_NEAR(rms(out, 0, 64, 8 * FRAMES), std::sqrt(0.5), 0.02);
    }
    // The same note with a note-off in its second block sounds the same.
    auto run = [&](bool off) {
        voice = std::make_unique<Voice>();
        voice->play(sample("sine.wav"));
        voice->note(0, true, 60);
        std::vector<float> first = voice->block();
        if (off)
            voice->note(10, false, 60);
        std::vector<float> second = voice->block();
        first.insert(first.end(), second.begin(), second.end());
        return first;
    };
    EXPECT_EQ(run(false), run(true));
    EXPECT_TRUE(voice->playing());
}

TEST_F(SamplePlayerTest, AMonoFilePlaysOnBothChannelsAndAStereoFileOnItsOwn) {
    voice->play(sample("sine.wav"));
    voice->note(0, true, 60);
    std::vector<float> mono = voice->blocks(2);
    for (unsigned i = 0; i < 2 * FRAMES; ++i)
        ASSERT_EQ(mono[2 * i], mono[2 * i + 1]) << i;

    voice = std::make_unique<Voice>();
    voice->play(sample("two.wav"));
    voice->note(0, true, 60);
    std::vector<float> four = voice->blocks(8);
    EXPECT_NEAR(frequency(four, 0, 64, 8 * FRAMES), 500.0, 15.0);
    EXPECT_NEAR(frequency(four, 1, 64, 8 * FRAMES), 1500.0, 30.0);
}

TEST_F(SamplePlayerTest, ADirectZoneWithoutALoopFadesOutOverItsLastMillisecond) {
    // 0.01 s = 441 frames: the fade starts 44 frames before the end.
    voice->play(sample("sine.wav", 0.01));
    voice->note(0, true, 60);
    std::vector<float> out = voice->blocks(3);
    EXPECT_GT(rms(out, 0, 300, 390), 0.5);
    double const fading = rms(out, 0, 400, 440);
    EXPECT_LT(fading, 0.5);
    EXPECT_GT(fading, 0.05);
    EXPECT_EQ(rms(out, 0, 446, 3 * FRAMES), 0.0);
    EXPECT_FALSE(voice->playing()) << "the first silent segment ends the playing";
}

TEST_F(SamplePlayerTest, TenZonesPlayEightAndTheirParametersAddUp) {
    voice->play(multisample(10));
    voice->note(0, true, 60);
    voice->block();
    int active = 0;
    for (unsigned i = 0; i < P::ZONE_PLAYERS; ++i)
        active += voice->processor->zonePlayer(i).active ? 1 : 0;
    EXPECT_EQ(active, 8);
    EXPECT_EQ(voice->constantOut(P::ZONE_PARAMETER_1), 10.0f);
    EXPECT_EQ(voice->constantOut(P::ZONE_INDEX), 0.0f);
    // A note-off gives every zone back; the counts of all ten samples are 0 again.
    voice->note(0, false, 60);
    voice->block();
    for (auto const& s : samples)
        EXPECT_EQ(
            static_cast<mvr::core::SingleSampleResourceNode*>(s->getNode())->getData()->getPlaybackReferenceCount(), 0);
}

TEST_F(SamplePlayerTest, ASelectOfOneReachesTheTopZoneAndScrubbingWithFadeModeOneStartsNothing) {
    voice->play(multisample(1, 127));
    voice->set(P::SELECT, 1.0f);
    voice->note(0, true, 60);
    voice->block();
    EXPECT_TRUE(voice->processor->zonePlayer(0).active);

    voice = std::make_unique<Voice>();
    voice->play(sample("sine.wav"));
    voice->scrub.start(true);
    voice->fadeMode.nextChunk();
    voice->fadeMode.add(engine::IntEvent{0, 1});
    voice->note(0, true, 60);
    std::vector<float> out = voice->block();
    EXPECT_FALSE(voice->processor->zonePlayer(0).active);
    EXPECT_FALSE(voice->playing());
    EXPECT_EQ(rms(out, 0, 0, FRAMES), 0.0);
}

TEST_F(SamplePlayerTest, AChangedResourceSilencesTheVoiceFromTheNextBlock) {
    voice->play(sample("sine.wav"));
    voice->note(0, true, 60);
    voice->block();
    EXPECT_TRUE(voice->playing());
    voice->play(nullptr);
    std::vector<float> out = voice->block();
    EXPECT_EQ(rms(out, 0, 0, FRAMES), 0.0);
    EXPECT_FALSE(voice->playing());
    EXPECT_FALSE(voice->processor->zonePlayer(0).active);
}

} // namespace

namespace {

// The prime location of a sample reference: after a read it holds the file's media reference and its
// stream, with the blocks of its ranges wanted; a path with a broken offset or no file refers to nothing.
TEST_F(SamplePlayerTest, APrimeLocationReadBindsTheStreamOfItsFile) {
    struct Case {
        std::string path;
        bool bound;
    } const cases[] = {{file("sine.wav"), true},
                       {file("sine.wav") + "?0", true},
                       {file("sine.wav") + "?x", false},
                       {file("missing.wav"), false}};
    for (Case const& c : cases) {
        auto location = modeltest::withDefaults<mvr::core::SampleReferencePrimeLocation>(
            mvr::core::SampleReferencePrimeLocationClass::getInstance());
        mvr::core::SampleReferencePrimeLocationClass::getInstance()
            ->getLocalPlaybackPathAttributeDefinition()
            ->initValue(location.get(), base::core::String(c.path.c_str()));
        location->doSetInterleavedBlockRanges({0, 0});
        location->afterRead(nullptr);
        auto& engineLocation = const_cast<mvr::core::SampleReferencePrimeLocationLocation&>(location->getLocation());
        EXPECT_TRUE(engineLocation.wantsBlockPrimed(0)) << c.path;
        if (!c.bound) {
            EXPECT_EQ(location->getMediaRef(), nullptr) << c.path;
            EXPECT_EQ(engineLocation.getSampleStream(), nullptr) << c.path;
            continue;
        }
        ASSERT_NE(location->getMediaRef(), nullptr) << c.path;
        ASSERT_NE(location->getMediaRef()->getItem(), nullptr);
        EXPECT_EQ(engineLocation.getSampleStream(), location->getMediaRef()->getItem()->getSampleStream());
    }
}

} // namespace

namespace {

// 1 kHz at 44.1 kHz played at 48 kHz: the sinc reader against scipy's polyphase resampler.
TEST_F(SamplePlayerTest, ResamplingMatchesScipysPolyphaseResampler) {
    voice->rate = 48000.0;
    voice->play(sample("sine.wav"));
    voice->note(0, true, 60);
    std::vector<float> out = voice->blocks(8);
    std::string const reference = sDir->file("reference.f32");
    std::string const script = "import numpy, scipy.io.wavfile, scipy.signal\n"
                               "rate, x = scipy.io.wavfile.read('" +
                               file("sine.wav") +
                               "')\n"
                               "x = x.astype(numpy.float64) / 2147483648.0\n"
                               "y = scipy.signal.resample_poly(x, 160, 147)[:2048]\n"
                               "y.astype(numpy.float32).tofile('" +
                               reference + "')\n";
    std::string const scriptFile = sDir->file("resample.py");
    std::ofstream(scriptFile) << script;
    ASSERT_EQ(engine::test::run(std::string(engine::test::debianPython()) + " " + scriptFile), 0);
    std::vector<float> const expected = engine::test::readRaw<float>(reference);
    ASSERT_EQ(expected.size(), 2048u);
    double signal = 0.0, noise = 0.0;
    for (size_t i = 100; i < 1900; ++i) {
        signal += double(expected[i]) * expected[i];
        noise += (double(out[2 * i]) - expected[i]) * (double(out[2 * i]) - expected[i]);
    }
    EXPECT_GT(10.0 * std::log10(signal / noise), 60.0);
}

// What the kernels keep in the zone player: the loop crossfade limited to the loop start, one-frame
// grains for a grain length of 0, and Cycles periods within 2 to 8000 file frames.
TEST_F(SamplePlayerTest, KernelStateStaysWithinItsLimits) {
    voice->play(sample("sine.wav", 1.0, [](mvr::core::SingleSampleResource* r) {
        r->doSetLoopStart(0.01);
        r->doSetLoopEnd(0.5);
        r->doSetLoopCrossfadeLength(1.0);
        r->doSetLoopMode(mvr::core::LoopMode::LOOP);
    }));
    voice->note(0, true, 60);
    voice->blocks(2);
    auto const& looped = voice->processor->zonePlayer(0);
    EXPECT_EQ(looped.crossfadeLength, looped.loopStart);
    EXPECT_GT(looped.loopStart, 0);

    voice = std::make_unique<Voice>();
    voice->play(sample("sine.wav"));
    voice->mode.nextChunk();
    voice->mode.add(engine::IntEvent{INT32_MIN, 1});
    voice->set(P::GRAIN_LENGTH, 0.0f);
    voice->note(0, true, 60);
    std::vector<float> grains = voice->blocks(2);
    EXPECT_EQ(voice->processor->zonePlayer(0).phaseIncrement, 1.0f);
    EXPECT_GT(rms(grains, 0, 16, 2 * FRAMES), 0.1);

    struct Case {
        int key;
        float transpose, period;
    } const cases[] = {{0, -60.0f, 8000.0f}, {127, 60.0f, 2.0f}, {69, 0.0f, 44100.0f / 440.0f}};
    for (Case const& c : cases) {
        voice = std::make_unique<Voice>();
        voice->play(sample("sine.wav"));
        voice->mode.nextChunk();
        voice->mode.add(engine::IntEvent{INT32_MIN, 2});
        voice->set(P::GRAIN_RATE, 1.0f);
        voice->set(P::TRANSPOSE, c.transpose);
        voice->note(0, true, c.key);
        voice->blocks(2);
        auto const& z = voice->processor->zonePlayer(0);
        ASSERT_GT(z.phaseIncrement, 0.0f) << c.key;
        EXPECT_NEAR(z.rateRatio / z.phaseIncrement, c.period, c.period * 1e-3) << c.key;
    }
}

} // namespace

#include "src/main/cpp/test/RealtimeAllocationHook.h"

namespace {

// Blocks with note-ons and note-offs in every mode allocate nothing on the audio thread while the primed
// blocks stay the same (the media layer's own posts, when a range moves to other blocks, are its
// business); a looped zone plays on past its file's end.
TEST_F(SamplePlayerTest, PlayingAllocatesNothingAndALoopPlaysOn) {
    for (int mode : {0, 1, 2}) {
        voice = std::make_unique<Voice>();
        voice->play(multisample(3));
        for (auto const& s : samples)
            static_cast<mvr::core::SingleSampleResourceNode*>(s->getNode())
                ->onMessage(mvr::core::SingleSampleResourceNode::LOOP_MODE, engine::Arguments::createWithInt(1));
        voice->mode.nextChunk();
        voice->mode.add(engine::IntEvent{INT32_MIN, mode});
        voice->set(P::GRAIN_LENGTH, 0.01f);
        voice->set(P::GRAIN_RATE, 1.0f);
        voice->note(0, true, 60);
        voice->block();
        auto run = [&](int blocks) {
            for (int b = 0; b < blocks; ++b) {
                if (b % 20 == 5)
                    voice->note(3, true, 60 + b % 7);
                if (b % 20 == 15)
                    voice->note(5, false, 60);
                engine::Context context = engine::test::makeContext(FRAMES, RATE);
                voice->processor->process(&context);
                voice->triggers.nextChunk();
                voice->sound.nextChunk();
            }
        };
        enginetest::startCountingAllocationsOnThisThread();
        run(60);
        EXPECT_EQ(enginetest::stopCountingAllocations(), 0) << "mode " << mode;
        // At speed 4, 300 blocks run far past the one-second file: the loop keeps it sounding.
        voice->set(P::SPEED, 4.0f);
        for (int b = 0; b < 300; ++b)
            voice->block();
        EXPECT_TRUE(voice->playing()) << "mode " << mode;
        EXPECT_GT(rms(voice->block(), 0, 0, FRAMES), 0.05) << "mode " << mode;
        voice.reset();
        change([&] {
            samples.clear();
            multi = nullptr;
            zones.clear();
        });
        idle();
    }
}

} // namespace

namespace {

// Message 0 switches every zone player to four output frames per block frame: a sounding block then
// fills 8 floats per frame, at a quarter of the step per output frame.
TEST_F(SamplePlayerTest, ModuleOversamplingWritesFourFramesPerBlockFrame) {
    voice->processor->onMessage(0, engine::Arguments::createWithBool(true));
    EXPECT_TRUE(voice->processor->isOversampled());
    for (unsigned i = 0; i < P::ZONE_PLAYERS; ++i)
        EXPECT_TRUE(voice->processor->zonePlayer(i).oversampled);
    voice->play(sample("sine.wav"));
    voice->note(0, true, 60);
    std::vector<float> stereo;
    for (int b = 0; b < 4; ++b) {
        engine::Context context = engine::test::makeContext(FRAMES, RATE);
        voice->processor->process(&context);
        voice->triggers.nextChunk();
        voice->sound.nextChunk();
        float const* out = engine::test::audioOf(voice->processor.get(), P::AUDIO)->data();
        stereo.insert(stereo.end(), out, out + 8 * FRAMES);
    }
    // 1 kHz at four times the rate: a quarter of the sign changes per output frame.
    EXPECT_NEAR(frequency(stereo, 0, 64, 16 * FRAMES) * 4.0, 1000.0, 20.0);
    EXPECT_NEAR(voice->processor->zonePlayer(0).rateRatio, 0.25f, 1e-6f);
}

} // namespace

namespace {

// Direct playback at the file's own rate reads whole frames, so the output is the file's frames in the
// order the kernel visits them. A reverse zone runs from its end down to the fade before its start; a
// ping-pong loop without crossfade turns at the loop end and at the loop start, visiting each turning
// frame once. The frame orders come from numpy's reading of the same file.
TEST_F(SamplePlayerTest, ReverseAndPingPongPlayTheFileFramesInTheirOrder) {
    // Loop 0.25 s to 0.5 s: frames 11025 to 22050. The reverse zone ends at 0.5 s, frame 22050.
    constexpr int LOOP_START = 11025, LOOP_END = 22050;
    constexpr unsigned BLOCKS = 180;
    std::string const reverse = sDir->file("reverse.f32");
    std::string const pingPong = sDir->file("pingpong.f32");
    std::string const script = "import numpy, scipy.io.wavfile\n"
                               "rate, x = scipy.io.wavfile.read('" +
                               file("sine.wav") +
                               "')\n"
                               "x = (x.astype(numpy.float64) / 2147483648.0).astype(numpy.float32)\n"
                               "n = " +
                               std::to_string(BLOCKS * FRAMES) +
                               "\n"
                               "x[" +
                               std::to_string(LOOP_END) + " - numpy.arange(" + std::to_string(LOOP_END - 64) +
                               ")].tofile('" + reverse +
                               "')\n"
                               "p, d, order = 0, 1, []\n"
                               "for i in range(n):\n"
                               "    order.append(p)\n"
                               "    if d > 0 and p == " +
                               std::to_string(LOOP_END) +
                               ": d = -1\n"
                               "    elif d < 0 and p == " +
                               std::to_string(LOOP_START) +
                               ": d = 1\n"
                               "    p += d\n"
                               "x[numpy.array(order)].tofile('" +
                               pingPong + "')\n";
    std::string const scriptFile = sDir->file("order.py");
    std::ofstream(scriptFile) << script;
    ASSERT_EQ(engine::test::run(std::string(engine::test::debianPython()) + " " + scriptFile), 0);

    struct Case {
        char const* name;
        std::string reference;
        bool playsOn; // at the end of the blocks
        std::function<void(mvr::core::SingleSampleResource*)> settings;
    } const cases[] = {
        {"reverse", reverse, false,
         [](mvr::core::SingleSampleResource* r) {
             r->doSetSampleEnd(0.5);
             r->doSetReverse(true);
         }},
        {"ping-pong", pingPong, true,
         [](mvr::core::SingleSampleResource* r) {
             r->doSetLoopStart(0.25);
             r->doSetLoopEnd(0.5);
             r->doSetLoopCrossfadeLength(0.0);
             r->doSetLoopMode(mvr::core::LoopMode::PING_PONG);
         }},
    };
    for (Case const& c : cases) {
        voice = std::make_unique<Voice>();
        voice->play(sample("sine.wav", 1.0, c.settings));
        voice->note(0, true, 60);
        std::vector<float> const out = voice->blocks(BLOCKS);
        std::vector<float> const expected = engine::test::readRaw<float>(c.reference);
        ASSERT_FALSE(expected.empty()) << c.name;
        ASSERT_LE(expected.size(), out.size() / 2) << c.name;
        size_t wrong = 0, first = expected.size();
        for (size_t i = 0; i < expected.size(); ++i)
            if (std::abs(out[2 * i] - expected[i]) > 1e-5f || out[2 * i + 1] != out[2 * i]) {
                first = std::min(first, i);
                ++wrong;
            }
        EXPECT_EQ(wrong, 0u) << c.name << ": first at frame " << first;
        EXPECT_EQ(voice->playing(), c.playsOn) << c.name;
    }
}

} // namespace

#include "base/test/HangBound.h"
#include "src/main/cpp/io/MediaManager.h"
#include "src/main/cpp/io/SampleStream.h"
#include "src/main/cpp/io/SimpleSamplePrimeLocation.h"

#include <chrono>
#include <thread>

namespace {

// A job that does nothing, to fill the media queue's ring.
class IdleJob : public engine::MediaQueueJob {
public:
    void perform() override {}
};

// The media queue real-time with its thread, this thread marked as an audio thread, until the end.
struct RealtimeMediaQueue {
    RealtimeMediaQueue() { engine::MediaManager::setIsRealtime(true); }
    ~RealtimeMediaQueue() {
        release();
        engine::MediaQueue::markRealtimeThread(false);
        engine::MediaManager::setIsRealtime(false);
    }
    // The media thread kept out (this thread holds the media mutex) and the ring filled.
    void fill() {
        engine::MediaManager::lockMutex();
        held = true;
        for (;;) {
            auto* job = new IdleJob;
            if (!engine::MediaManager::getQueue().push(job)) {
                delete job;
                break;
            }
        }
    }
    // Until the media thread has run what the ring held.
    void release() {
        if (!held)
            return;
        held = false;
        engine::MediaManager::unlockMutex();
        while (!engine::MediaManager::getQueue().isEmpty())
            std::this_thread::yield();
    }
    bool held = false;
};

// One block as Voice::block runs it, read in place (a copy would allocate on this thread): the left
// channel's level.
double playBlockInPlace(Voice& voice) {
    engine::Context context = engine::test::makeContext(FRAMES, RATE);
    voice.processor->process(&context);
    voice.triggers.nextChunk();
    voice.sound.nextChunk();
    engine::AudioBuffer const* audio = engine::test::audioOf(voice.processor.get(), P::AUDIO);
    if (audio->isCompressed())
        return std::fabs(audio->data()[0]);
    double sum = 0.0;
    for (unsigned i = 0; i < FRAMES; ++i)
        sum += double(audio->data()[2 * i]) * audio->data()[2 * i];
    return std::sqrt(sum / FRAMES);
}

// Until the media thread has run every job of the stream posted so far; false when a job never came back.
bool waitForJobsOf(engine::SampleStream* stream) {
    auto const end = std::chrono::steady_clock::now() + std::chrono::duration<double>(testsupport::HANG_SECONDS);
    while (stream->getIdleUpdateJobCount() != engine::SampleStream::UPDATE_JOB_POOL_SIZE) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::yield();
    }
    return true;
}

// Whether some entry of the stream wants the block, read as the media thread writes the entries.
bool wanted(engine::SampleStream* stream, int block) {
    base::core::SpinLockGuard guard(stream->getMutex());
    return stream->calculateDesiredState(block);
}

// A voice whose notes go through the zones of several files in turn changes stream at every note-on, on
// the audio thread. With the media queue full the leaves are kept (nothing ends the program), however
// many wait at once, the voice plays every note, and nothing is allocated or freed; once the queue has
// room the next block posts the kept leaves, and every pooled job comes back.
TEST_F(SamplePlayerTest, AVoiceGoingThroughTheZonesOfSeveralFilesWhileTheMediaQueueIsFullPlaysEveryNote) {
    sox("-r 44100 -c 1 -n -b 24 " + file("low.wav") + " synth 44100s sine 500");
    sox("-r 44100 -c 1 -n -b 24 " + file("high.wav") + " synth 44100s sine 1500");
    struct Case {
        std::vector<std::string> files;
        std::vector<int> keys;
    } const cases[] = {{{"low.wav", "sine.wav"}, {50, 70}}, {{"low.wav", "sine.wav", "high.wav"}, {30, 60, 100}}};
    for (Case const& c : cases) {
        SCOPED_TRACE(c.files.size());
        voice = std::make_unique<Voice>();
        std::vector<engine::SampleStream*> streams;
        mvr::core::SamplerResourceData* data = keyZones(c.files, streams);
        ASSERT_NE(data, nullptr);
        voice->play(data);
        // Every sample's first blocks primed while the queue runs its jobs at once; the voice ends on the
        // last zone.
        for (int key : c.keys) {
            voice->note(0, true, key);
            voice->block();
        }
        ASSERT_EQ(voice->processor->zonePlayer(0).stream(), streams.back());
        engine::SimpleSamplePrimeLocation* location = voice->processor->zonePlayer(0).primeLocation;

        RealtimeMediaQueue queue;
        engine::MediaQueue::markRealtimeThread(true);
        queue.fill();
        double quietest = 1.0;
        size_t const notes = 3 * c.keys.size();
        enginetest::startCountingAllocationsOnThisThread();
        for (size_t n = 0; n < notes; ++n) {
            voice->note(0, true, c.keys[n % c.keys.size()]);
            quietest = std::min(quietest, playBlockInPlace(*voice));
            EXPECT_EQ(voice->processor->zonePlayer(0).stream(), streams[n % streams.size()]) << n;
            EXPECT_TRUE(location->hasPendingLeave()) << n;
        }
        long const allocations = enginetest::stopCountingAllocations();
        long const frees = enginetest::countedFrees();
        EXPECT_EQ(allocations, 0);
        EXPECT_EQ(frees, 0);
        EXPECT_GT(quietest, 0.1) << "every note sounds";
        uint64_t refused = 0;
        for (engine::SampleStream* stream : streams)
            refused += stream->getRefusedLeaveCount();
        EXPECT_GT(refused, 0u);

        queue.release();
        voice->block();
        EXPECT_FALSE(location->hasPendingLeave()) << "the next block posts the kept leaves";
        engine::MediaQueue::markRealtimeThread(false);
        // Until the media thread has run them: the streams it left have every pooled job back.
        for (engine::SampleStream* stream : streams)
            ASSERT_TRUE(waitForJobsOf(stream));
        EXPECT_EQ(voice->processor->zonePlayer(0).stream(), streams[(notes - 1) % streams.size()]);
        voice.reset();
        change([&] {
            samples.clear();
            multi = nullptr;
            zones.clear();
        });
    }
}

// A voice that joins a stream while the queue is full has its entry refused. The block it then plays
// wants the same blocks as the range before, which posts nothing new, yet the wishes reach the stream
// once the queue has room.
TEST_F(SamplePlayerTest, AJoinTheFullQueueRefusedReachesTheStreamAtANextRangeOfTheSameBlocks) {
    sox("-r 44100 -c 1 -n -b 24 " + file("low.wav") + " synth 44100s sine 500");
    std::vector<engine::SampleStream*> streams;
    mvr::core::SamplerResourceData* data = keyZones({"low.wav", "sine.wav"}, streams);
    ASSERT_NE(data, nullptr);
    voice->play(data);
    voice->note(0, true, 30);
    voice->block();
    engine::SampleStream* const joined = streams[1];
    ASSERT_FALSE(wanted(joined, 0));

    RealtimeMediaQueue queue;
    engine::MediaQueue::markRealtimeThread(true);
    queue.fill();
    voice->note(0, true, 100);
    playBlockInPlace(*voice);
    ASSERT_EQ(voice->processor->zonePlayer(0).stream(), joined);
    EXPECT_GT(joined->getRefusedUpdateCount(), 0u) << "the join was refused";
    queue.release();
    // The range moves within the same blocks 0 and 1.
    playBlockInPlace(*voice);
    engine::MediaQueue::markRealtimeThread(false);
    ASSERT_TRUE(waitForJobsOf(joined));
    EXPECT_TRUE(wanted(joined, 0)) << "the voice's wishes reached the stream it plays";
}

// A voice whose resource is cleared while the queue is full unbinds its zone player, whose leave is kept.
// Nothing renders afterwards (no resource, no note), so only the player's own retry at the start of each
// block posts that leave once there is room.
TEST_F(SamplePlayerTest, AZonePlayerUnboundWhileTheMediaQueueIsFullLeavesItsStreamAtABlockWithoutANote) {
    mvr::core::SingleSampleResourceData* data = sample("sine.wav");
    ASSERT_NE(data, nullptr);
    engine::SampleStream* const stream = data->getMediaRef()->getItem()->getSampleStream();
    voice->play(data);
    voice->note(0, true, 60);
    voice->block();
    engine::SimpleSamplePrimeLocation* location = voice->processor->zonePlayer(0).primeLocation;
    ASSERT_EQ(location->getSampleStream(), stream);
    ASSERT_TRUE(wanted(stream, 0));

    RealtimeMediaQueue queue;
    engine::MediaQueue::markRealtimeThread(true);
    queue.fill();
    voice->play(nullptr);
    playBlockInPlace(*voice);
    EXPECT_EQ(location->getSampleStream(), nullptr);
    EXPECT_TRUE(location->hasPendingLeave());
    queue.release();
    voice->play(nullptr);
    playBlockInPlace(*voice);
    ASSERT_FALSE(location->hasPendingLeave()) << "the block's retry posted the kept leave";
    engine::MediaQueue::markRealtimeThread(false);
    ASSERT_TRUE(waitForJobsOf(stream));
    EXPECT_FALSE(wanted(stream, 0)) << "the entry went";
}

} // namespace
