// Analysis readouts written into a shared-memory segment the test creates: the VU meter's record (peaks,
// RMS, clip indicator, peak hold), its decay and sleep, and a meter the application does not watch; the
// note LED; the note observer's key sets and values, released after the processing delay.
#include "base/core/SharedMemory.h"
#include "model-gen/mavro_core/AnalysisAtomClass.h"
#include "model-gen/mavro_core/ChannelCount.h"
#include "model-gen/mavro_core/EngineAnalysisHelperClass.h"
#include "model-gen/mavro_core/EngineSharedMemoryHelperClass.h"
#include "model-gen/mavro_core/MixerModuleClass.h"
#include "model-gen/mavro_core/NoteLedAtomBase.h"
#include "model-gen/mavro_core/NoteLedAtomClass.h"
#include "model-gen/mavro_core/NoteObserverAtomBase.h"
#include "model-gen/mavro_core/NoteObserverAtomClass.h"
#include "model-gen/mavro_core/TrackMixerModuleClass.h"
#include "model-gen/mavro_core/VuMeterAtomClass.h"
#include "model-gen/test/ComponentTestSupport.h"
#include "model-gen/test/SharedMemoryApplication.h"
#include "src/main/cpp/core/Arguments.h"
#include "src/main/cpp/core/Context.h"
#include "src/main/cpp/dsp/AudioBuffer.h"
#include "src/main/cpp/port/AudioOutport.h"
#include "src/main/cpp/test/EngineTestSupport.h"
#include "src/main/cpp/test/ProcessorTestSupport.h"
#include "src/main/cpp/port/EventOutport.h"
#include "src/main/include/engine/event/EventBuffer.h"
#include "src/main/include/engine/event/Events.h"
#include "src/main/model-cpp/analysis/EngineSharedMemoryHelper.h"
#include "src/main/model-cpp/analysis/NoteLedAtomNode.h"
#include "src/main/model-cpp/analysis/NoteObserverAtomNode.h"
#include "src/main/model-cpp/analysis/VuMeterAtom.h"
#include "src/main/model-cpp/analysis/VuMeterNode.h"
#include "src/main/model-cpp/track/TrackMixerModule.h"
#include "src/main/model-cpp/track/TrackMixerModuleNode.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using base::core::SmartPtr;
using mvr::core::VuMeterNode;

// At 48 kHz this is a chunk of 10 ms, so 100 chunks make one second.
constexpr unsigned FRAMES = 480;

class AnalysisReadouts : public componenttest::NodeChangeFixture {
protected:
    // A readout's id is the byte offset of its block in the segment: block 1 starts at 4096 and
    // block 3, the last, at 12288.
    static constexpr int BLOCK_SIZE = 4096, BLOCKS = 4;

    // The process id keeps test processes running at the same time from sharing a segment.
    std::string const name = "quenda-analysis-readouts-" + std::to_string(getpid());
    std::unique_ptr<sharedmemorytest::SegmentWithClient> segment;
    // Keeps the atoms and helpers alive until the end of the test, also where a test drops its own
    // pointer to them.
    std::vector<SmartPtr<pindra::core::ModelObject>> objects;
    engine::Context context = engine::test::makeContext(FRAMES);

    void SetUp() override {
        NodeChangeFixture::SetUp();
        segment = std::make_unique<sharedmemorytest::SegmentWithClient>(name, BLOCK_SIZE, BLOCKS);
    }
    void TearDown() override {
        // The model objects go before the segment their helpers point into, and both before the
        // base fixture is taken down.
        objects.clear();
        segment.reset();
        NodeChangeFixture::TearDown();
    }
    // The atom with its readout in block `block` (none: -1), watched by the application or not.
    template <typename T, typename Definition>
    SmartPtr<T> atom(Definition* definition, int block, bool watched = true) {
        // Everything is set with initValue before a node exists, so a node made from the atom
        // finds its block and its flag when it is built.
        auto object = componenttest::make<T>(definition);
        auto helper = componenttest::make<mvr::core::EngineSharedMemoryHelper>(
                mvr::core::EngineSharedMemoryHelperClass::getInstance());
        mvr::core::EngineSharedMemoryHelperClass::getInstance()->getSharedMemoryIdAttributeDefinition()->initValue(
                helper.get(), block < 0 ? -1 : block * BLOCK_SIZE);
        mvr::core::EngineAnalysisHelperClass::getInstance()->getShouldBeUpdatedByEngineAttributeDefinition()->initValue(
                helper.get(), watched);
        mvr::core::AnalysisAtomClass::getInstance()->getEngineAnalysisHelperRelationshipDefinition()->initValue(
                object.get(), helper.get());
        objects.push_back(SmartPtr<pindra::core::ModelObject>(object.get()));
        objects.push_back(SmartPtr<pindra::core::ModelObject>(helper.get()));
        return object;
    }
    unsigned char* readout(int block) {
        return static_cast<unsigned char*>(base::core::engineSharedMemoryClient->getSharedMemoryAddress(block * BLOCK_SIZE));
    }
    // Copies the bytes out instead of casting the pointer, so any offset can be read as any plain
    // type without breaking alignment or aliasing rules.
    template <typename V>
    V at(int block, size_t offset) {
        V value;
        std::memcpy(&value, readout(block) + offset, sizeof value);
        return value;
    }
};

// A stereo meter on an outport that holds left/right on every frame (not compressed).
struct Meter {
    // Takes ownership of the node, which must really be a VuMeterNode as the cast is unchecked.
    // The input is already constructed when the body connects it, although it is declared after
    // the node.
    explicit Meter(mvr::core::EngineObjectNode* made) : node(static_cast<VuMeterNode*>(made)) {
        node->connectInport(0, &input);
    }
    // Writes FRAMES interleaved frames, whatever the length of the context used afterwards. The
    // level stays in the buffer, so processing several times without another feed repeats the same
    // input.
    void feed(float left, float right) {
        engine::AudioBuffer* buffer = input.getBuffer();
        for (unsigned f = 0; f < FRAMES; ++f) {
            buffer->data()[2 * f] = left;
            buffer->data()[2 * f + 1] = right;
        }
        buffer->afterWrite(false);
    }
    std::unique_ptr<VuMeterNode> node;
    engine::AudioOutport input{1024, 2};
};

// The record is 24 bytes: peak left and right at 0 and 4, RMS left and right at 8 and 12, the clip
// indicator as an integer at 16 and the peak hold at 20. For a constant level the RMS equals the
// peak, hence 0.5 for both.
TEST_F(AnalysisReadouts, AStereoMeterWritesPeakAndRmsPerChannel) {
    auto vu = atom<mvr::core::VuMeterAtom>(mvr::core::VuMeterAtomClass::getInstance(), 1);
    vu->doSetChannelCount(mvr::core::ChannelCount::STEREO);
    Meter meter(vu->createEngineObjectNode());
    ASSERT_TRUE(meter.node->getProcessFunc().hasFunction());
    meter.feed(0.5f, 0.0f);
    context.setShouldPoll(true);
    for (int i = 0; i < 50; ++i)
        meter.node->process(&context);
    EXPECT_FLOAT_EQ(at<float>(1, 0), 0.5f);
    EXPECT_FLOAT_EQ(at<float>(1, 4), 0.0f);
    EXPECT_NEAR(at<float>(1, 8), 0.5f, 1e-5);
    EXPECT_FLOAT_EQ(at<float>(1, 12), 0.0f);
    EXPECT_EQ(at<int32_t>(1, 16), 0);
    EXPECT_FLOAT_EQ(at<float>(1, 20), 0.5f);
    // The peak hold stays until the application resets it (message 2).
    meter.feed(0.25f, 0.0f);
    meter.node->process(&context);
    EXPECT_FLOAT_EQ(at<float>(1, 20), 0.5f);
    // The reset clears the value in the segment at once, without waiting for another chunk.
    meter.node->onMessage(VuMeterNode::RESET_PEAK_HOLD, nullptr);
    EXPECT_FLOAT_EQ(at<float>(1, 20), 0.0f);
    meter.node->process(&context);
    // The hold starts again from what the chunk itself contains. The decaying peak loses only
    // about 5.6 percent in a chunk and is still above 0.4 here, so a hold taken from it could not
    // read 0.25.
    EXPECT_FLOAT_EQ(at<float>(1, 20), 0.25f);
}

TEST_F(AnalysisReadouts, TheApplicationsResetOperationZeroesThePeakHold) {
    auto vu = atom<mvr::core::VuMeterAtom>(mvr::core::VuMeterAtomClass::getInstance(), 1);
    vu->doSetChannelCount(mvr::core::ChannelCount::STEREO);
    Meter meter(vu->createEngineObjectNode());
    meter.feed(0.75f, 0.0f);
    context.setShouldPoll(true);
    meter.node->process(&context);
    ASSERT_FLOAT_EQ(at<float>(1, 20), 0.75f);
    // Goes the whole way from the atom's operation to its node, where the test before hands the
    // message to the node directly.
    change([&] { vu->tellEngineToResetPeakHoldValue(); });
    EXPECT_EQ(at<float>(1, 20), 0.0f);
    EXPECT_FLOAT_EQ(at<float>(1, 0), 0.75f) << "only the hold goes";
    // Without a node the empty block goes back to its pool.
    auto unplaced = atom<mvr::core::VuMeterAtom>(mvr::core::VuMeterAtomClass::getInstance(), 2);
    // Counted after the second atom is made, so that its own blocks do not enter the comparison.
    int const inUse = nodetest::poolBlocksInUse();
    change([&] { unplaced->tellEngineToResetPeakHoldValue(); });
    EXPECT_EQ(nodetest::poolBlocksInUse(), inUse);
}

TEST_F(AnalysisReadouts, ThePeakDecaysByTheFactorOfTheChunkLength) {
    // b = 0.1^(2.5 * 128 / 48000) for chunks of 128 frames.
    engine::Context chunk128 = engine::test::makeContext(128);
    chunk128.setShouldPoll(true);
    auto vu = atom<mvr::core::VuMeterAtom>(mvr::core::VuMeterAtomClass::getInstance(), 1);
    vu->doSetChannelCount(mvr::core::ChannelCount::STEREO);
    Meter meter(vu->createEngineObjectNode());
    meter.feed(1.0f, 1.0f);
    // The buffer holds 480 frames, but the context's length of 128 sets both how much is metered
    // and how far the peak decays.
    meter.node->process(&chunk128);
    meter.feed(0.0f, 0.0f);
    meter.node->process(&chunk128);
    // The first chunk sets the peak to 1.0 and the silent one multiplies it once: 2.5 * 128 /
    // 48000 is 0.006667, and 10 to the power of -0.006667 is 0.98477.
    EXPECT_NEAR(at<float>(1, 0), 0.98477f, 1e-5f);
    EXPECT_NEAR(at<float>(1, 4), 0.98477f, 1e-5f);
}

TEST_F(AnalysisReadouts, OtherThanStereoTheMeterShowsOneCombinedLevelOnTheLeft) {
    auto vu = atom<mvr::core::VuMeterAtom>(mvr::core::VuMeterAtomClass::getInstance(), 1);
    vu->doSetChannelCount(mvr::core::ChannelCount::OCTA);
    std::unique_ptr<VuMeterNode> node(static_cast<VuMeterNode*>(vu->createEngineObjectNode()));
    EXPECT_EQ(node->getChannelCount(), 8);
    engine::AudioOutport input(1024, 8);
    // Channel c holds 0.1 * (c + 1), the last one negative: peak 0.8, mean square 0.01 * (1 + 4 + ... + 64).
    engine::test::setFull(input, FRAMES, [](unsigned, unsigned c) { return (c == 7 ? -0.1f : 0.1f) * float(c + 1); });
    node->connectInport(0, &input);
    context.setShouldPoll(true);
    node->process(&context);
    // The highest level is the negative one in the last channel; without the absolute value the
    // peak would be 0.7.
    EXPECT_FLOAT_EQ(at<float>(1, 0), 0.8f);
    // The channels' mean squares are added, not averaged: 0.01 * 204 is 2.04, whose root is about
    // 1.428. The combined RMS can therefore lie above the peak.
    EXPECT_NEAR(at<float>(1, 8), std::sqrt(2.04f), 1e-4f);
    EXPECT_EQ(at<float>(1, 4), 0.0f);
    EXPECT_EQ(at<float>(1, 12), 0.0f);

    // "surround_5_1" counts no channels: always silent, whatever it hears.
    auto surround = atom<mvr::core::VuMeterAtom>(mvr::core::VuMeterAtomClass::getInstance(), 2);
    surround->doSetChannelCount(mvr::core::ChannelCount::SURROUND_5_1);
    std::unique_ptr<VuMeterNode> silent(static_cast<VuMeterNode*>(surround->createEngineObjectNode()));
    // With a count of zero the meter reads no channel of its input, so it stays silent although
    // the same input gave 0.8 above.
    EXPECT_EQ(silent->getChannelCount(), 0);
    silent->connectInport(0, &input);
    silent->process(&context);
    EXPECT_TRUE(silent->isSilent());
}

TEST_F(AnalysisReadouts, TheMeterWritesOnPollChunksAndItsFirstButNotForSilenceOnASilentMeter) {
    auto vu = atom<mvr::core::VuMeterAtom>(mvr::core::VuMeterAtomClass::getInstance(), 1);
    vu->doSetChannelCount(mvr::core::ChannelCount::STEREO);
    Meter meter(vu->createEngineObjectNode());
    // Compressed silence on a meter that is silent already: not even the first chunk writes.
    std::memset(readout(1), 0x5A, 24);
    // The 0x5A pattern laid over the record before this makes any write visible, even one of
    // zeros.
    engine::test::setCompressed(meter.input, {0.0f, 0.0f});
    context.setShouldPoll(true);
    meter.node->process(&context);
    for (int i = 0; i < 24; ++i)
        ASSERT_EQ(readout(1)[i], 0x5A) << "byte " << i;
    // The first chunk with a level writes without a poll; later ones only when polled.
    context.setShouldPoll(false);
    meter.feed(0.5f, 0.5f);
    // The silent chunk before did not use up the first write: this one still gets it, although the
    // poll flag is off.
    meter.node->process(&context);
    EXPECT_FLOAT_EQ(at<float>(1, 0), 0.5f);
    // The pattern is laid down again because the level is unchanged; without it a repeated write
    // of 0.5 could not be told from no write.
    std::memset(readout(1), 0x5A, 24);
    meter.node->process(&context);
    for (int i = 0; i < 24; ++i)
        ASSERT_EQ(readout(1)[i], 0x5A) << "byte " << i;
    context.setShouldPoll(true);
    meter.node->process(&context);
    EXPECT_FLOAT_EQ(at<float>(1, 0), 0.5f);
}

// The strip builds the node of its "vu_meter" and meters the mixer's output into the meter's record.
TEST_F(AnalysisReadouts, AStripMetersItsOutputAndClearsTheReadoutWhenItStopsOrIsCleared) {
    engine::test::TestEngine engine{FRAMES, 48000};
    auto vu = atom<mvr::core::VuMeterAtom>(mvr::core::VuMeterAtomClass::getInstance(), 1);
    vu->doSetChannelCount(mvr::core::ChannelCount::STEREO);
    auto module = componenttest::make<mvr::core::TrackMixerModule>(mvr::core::TrackMixerModuleClass::getInstance());
    // The strip makes its meter from this relationship, so it has to be set before the strip's
    // node is built.
    mvr::core::MixerModuleClass::getInstance()->getVuMeterRelationshipDefinition()->initValue(module.get(), vu.get());
    objects.push_back(SmartPtr<pindra::core::ModelObject>(module.get()));
    auto strip = std::make_unique<mvr::core::TrackMixerModuleNode>(module.get());
    strip->init();
    strip->afterInit();
    VuMeterNode* meter = strip->getMeter();
    ASSERT_NE(meter, nullptr);
    EXPECT_EQ(vu->getNode(), meter);
    // Without relevant input the meter writes its silent readout once and sleeps, and the strip with it.
    for (int i = 0; i < 3 && strip->getProcessFunc().hasFunction(); ++i)
        strip->process(&context);
    // The strip can sleep only once its meter does, so both are checked, here and again at the end
    // of the test.
    EXPECT_FALSE(meter->getProcessFunc().hasFunction());
    EXPECT_FALSE(strip->getProcessFunc().hasFunction());

    // A 1 kHz sine at -6 dBFS: its period of 48 samples holds the crest exactly.
    engine::AudioOutport input{1024, 2};
    engine::AudioBuffer* buffer = input.getBuffer();
    // A quarter period is 12 samples, so the crest of 0.5 falls on a sample. The 480 frames hold
    // ten whole periods, which lets the same buffer be played over and over without a jump.
    for (unsigned f = 0; f < FRAMES; ++f)
        buffer->data()[2 * f] = buffer->data()[2 * f + 1] = 0.5f * float(std::sin(2.0 * M_PI * f / 48.0));
    buffer->afterWrite(false);
    strip->connectInport(0, &input);
    // Unity gain, so that the meter, which sits behind the volume, shows the input's own level.
    strip->getVolumeNode().setCurrentValue(1.0f);
    strip->setHasRelevantAudioInput(true);
    // Relevant input at the strip has to wake the meter too, before any chunk is processed.
    EXPECT_TRUE(meter->getProcessFunc().hasFunction());
    context.setShouldPoll(true);
    auto play = [&] {
        for (int i = 0; i < 20; ++i)
            strip->process(&context);
        EXPECT_NEAR(at<float>(1, 0), 0.5f, 1e-3);
        EXPECT_NEAR(at<float>(1, 4), 0.5f, 1e-3);
        EXPECT_GT(at<float>(1, 8), 0.0f);
    };
    // Looks at both the node's own state and the segment, with no chunk in between: stopping or
    // clearing must itself write the zeros, or the application would go on showing the last level.
    auto cleared = [&](char const* after) {
        SCOPED_TRACE(after);
        for (int slot : {0, 1}) {
            EXPECT_EQ(meter->getPeak(slot), 0.0f);
            EXPECT_EQ(meter->getMeanSquare(slot), 0.0f);
        }
        for (size_t offset : {0, 4, 8, 12})
            EXPECT_EQ(at<float>(1, offset), 0.0f) << offset;
    };
    play();
    strip->stopProcessing();
    cleared("stopProcessing");
    // A stop has to be undone by a start before the strip meters again; clearBuffers below leaves
    // it running.
    strip->startProcessing();
    play();
    strip->clearBuffers();
    cleared("clearBuffers");
    // Without relevant input the readout decays to silence, then the meter sleeps.
    for (unsigned f = 0; f < 2 * FRAMES; ++f)
        buffer->data()[f] = 0.0f;
    buffer->afterWrite(false);
    strip->setHasRelevantAudioInput(false);
    // The bound turns a meter that does not fall asleep into a failed check instead of an endless
    // loop. A thousand chunks are ten seconds, far more than the decay needs.
    for (int i = 0; i < 1000 && meter->getProcessFunc().hasFunction(); ++i)
        strip->process(&context);
    EXPECT_FALSE(meter->getProcessFunc().hasFunction());
    for (int i = 0; i < 3 && strip->getProcessFunc().hasFunction(); ++i)
        strip->process(&context);
    EXPECT_FALSE(strip->getProcessFunc().hasFunction());
    // Destroyed by hand because the input is declared later and would otherwise go first, while
    // the strip is still connected to it.
    strip.reset();
}

// Full scale itself does not count as clipping: 1.0 leaves the indicator dark and 1.01 lights it.
// The four writes include the one of the loud chunk, so three quiet ones still show it and the
// fifth write clears it.
TEST_F(AnalysisReadouts, APeakAboveFullScaleLightsTheClipIndicatorForFourWrites) {
    struct Case {
        float peak;
        std::vector<int32_t> indicators;
    };
    for (Case const& c : {Case{1.0f, {0, 0, 0, 0, 0, 0}}, Case{1.01f, {1, 1, 1, 1, 0, 0}}}) {
        auto vu = atom<mvr::core::VuMeterAtom>(mvr::core::VuMeterAtomClass::getInstance(), 2);
        vu->doSetChannelCount(mvr::core::ChannelCount::STEREO);
        Meter meter(vu->createEngineObjectNode());
        context.setShouldPoll(true);
        meter.feed(c.peak, 0.0f);
        meter.node->process(&context);
        std::vector<int32_t> seen = {at<int32_t>(2, 16)};
        // Quiet enough that the smoothed peak falls back under full scale at once.
        meter.feed(0.001f, 0.0f);
        // After one quiet chunk the smoothed peak is about 1.01 * 0.944 = 0.953, so nothing lights
        // the indicator anew while it runs out.
        for (int i = 0; i < 5; ++i) {
            meter.node->process(&context);
            seen.push_back(at<int32_t>(2, 16));
        }
        EXPECT_EQ(seen, c.indicators) << c.peak;
    }
}

TEST_F(AnalysisReadouts, AfterTheInputFallsSilentThePeakFallsFiftyDecibelsPerSecondThenTheMeterSleeps) {
    auto vu = atom<mvr::core::VuMeterAtom>(mvr::core::VuMeterAtomClass::getInstance(), 1);
    vu->doSetChannelCount(mvr::core::ChannelCount::STEREO);
    Meter meter(vu->createEngineObjectNode());
    meter.feed(0.5f, 0.5f);
    meter.node->process(&context);
    meter.feed(0.0f, 0.0f);
    // From here the input is both zero and marked as not relevant. The meter must keep running on
    // its own until its decay is done.
    meter.node->setInputHasRelevantData(0, false);
    context.setShouldPoll(false);
    // One second of silence: 100 chunks of 10 ms.
    for (int i = 0; i < 99; ++i)
        meter.node->process(&context);
    context.setShouldPoll(true);
    meter.node->process(&context);
    // After 99 chunks without a poll and one with it, the peak has fallen for exactly one second:
    // 0.5 * 10 to the power of -2.5 is about 0.00158. The decay therefore runs in every chunk,
    // also in those that write nothing.
    EXPECT_NEAR(at<float>(1, 0), 0.5f * std::pow(10.0f, -2.5f), 1e-5);
    for (int i = 0; i < 1000 && meter.node->getProcessFunc().hasFunction(); ++i)
        meter.node->process(&context);
    EXPECT_FALSE(meter.node->getProcessFunc().hasFunction());
    // The comparison with zero is exact: the meter clears its readout before it sleeps, and no
    // small remainder of the decay is left for the application to show.
    for (size_t offset : {0, 4, 8, 12})
        EXPECT_EQ(at<float>(1, offset), 0.0f) << offset;
    // Relevant input wakes it again.
    meter.node->setInputHasRelevantData(0, true);
    EXPECT_TRUE(meter.node->getProcessFunc().hasFunction());
}

TEST_F(AnalysisReadouts, AMeterTheApplicationDoesNotWatchOrWithoutABlockWritesNothing) {
    // The first round is a meter with block 3 that is not watched, the second a watched one with
    // no block. Each leaves out one of the two things a readout needs.
    for (bool watched : {false, true}) {
        std::memset(readout(3), 0x5A, 24);
        auto vu = atom<mvr::core::VuMeterAtom>(mvr::core::VuMeterAtomClass::getInstance(), watched ? -1 : 3, watched);
        Meter meter(vu->createEngineObjectNode());
        // The flag alone decides whether the meter runs; a missing block does not put it to sleep.
        EXPECT_EQ(meter.node->getProcessFunc().hasFunction(), watched);
        meter.feed(0.5f, 0.5f);
        context.setShouldPoll(true);
        meter.node->process(&context);
        if (watched) {
            // Without a block of its own the meter touches no memory.
            for (int i = 0; i < 24; ++i)
                ASSERT_EQ(readout(3)[i], 0x5A) << "byte " << i;
        } else {
            // Asleep, it shows a cleared readout, not the input's level.
            for (size_t offset : {0, 4, 8, 12})
                EXPECT_EQ(at<float>(3, offset), 0.0f) << offset;
        }
        // The application's change of the helper's flag reaches the meter through the helper's node.
        auto* helper = static_cast<mvr::core::EngineSharedMemoryHelper*>(vu->getEngineAnalysisHelper());
        // Flips the flag, so the first round tests waking and the second falling asleep.
        change([&] { helper->doSetShouldBeUpdatedByEngine(!watched); });
        EXPECT_EQ(meter.node->getProcessFunc().hasFunction(), !watched);
        EXPECT_EQ(meter.node->isUpdatedByEngine(), !watched);
    }
}

// Event times count 1/256 of a sample, so sample 400 becomes 102400. The value serves as velocity
// for a note-on and as the amount for pressure, transpose and timbre.
engine::NoteEvent note(int32_t type, int channel, int key, float value = 0.5f, int sample = 0) {
    engine::NoteEvent event;
    event.time = sample * 256;
    event.type = type;
    event.channel = channel;
    event.key = key;
    event.transition.value = value;
    return event;
}

TEST_F(AnalysisReadouts, TheNoteLedIsLitWhileAnyKeyOfAnyChannelIsHeld) {
    auto led = atom<mvr::core::NoteLedAtomBase>(mvr::core::NoteLedAtomClass::getInstance(), 1);
    mvr::core::NoteLedAtomNode node(led.get());
    EXPECT_FALSE(node.getProcessFunc().hasFunction()) << "no input yet";
    engine::EventOutport notes(12, 16);
    node.connectInport(0, &notes);
    // Connecting the event input is what wakes the node; before that it had no process function.
    ASSERT_TRUE(node.getProcessFunc().hasFunction());
    using N = engine::NoteEvent;
    // Each step keeps the keys held by the steps before. Key 60 is held on channels 0 and 3, so
    // its release on channel 0 leaves the light on: a held note is told apart by channel and key.
    // Pressure changes nothing, and a note that starts and ends in one chunk leaves the light off,
    // as the state after the last event counts.
    struct Step {
        std::vector<N> events;
        int32_t lit;
    };
    std::vector<Step> const steps = {{{note(N::NOTE_ON, 0, 60)}, 1},
                                     {{note(N::NOTE_ON, 3, 60)}, 1},
                                     {{note(N::NOTE_OFF, 0, 60)}, 1},
                                     {{note(N::PRESSURE, 3, 60)}, 1},
                                     {{note(N::NOTE_OFF, 3, 60)}, 0},
                                     {{note(N::NOTE_ON, 15, 127), note(N::NOTE_OFF, 15, 127)}, 0},
                                     {{note(N::NOTE_ON, 5, 0)}, 1}};
    for (size_t i = 0; i < steps.size(); ++i) {
        // Events stay in the outport until cleared; without this the earlier steps would be played
        // again.
        notes.getEventBuffer()->clear();
        for (N const& event : steps[i].events)
            notes.getEventBuffer()->appendRecord(&event);
        node.process(&context);
        EXPECT_EQ(at<int32_t>(1, 0), steps[i].lit) << "step " << i;
    }
    // Key 0 on channel 5 is still held, so the stop has to drop it and write the dark state
    // itself, without a further chunk.
    node.stopProcessing();
    EXPECT_EQ(at<int32_t>(1, 0), 0);
    EXPECT_FALSE(node.isLit());
}

TEST_F(AnalysisReadouts, TheNoteObserverShowsKeysOnceTheListenerHearsThem) {
    auto observer = atom<mvr::core::NoteObserverAtomBase>(mvr::core::NoteObserverAtomClass::getInstance(), 2);
    mvr::core::NoteObserverAtomNode node(observer.get());
    engine::EventOutport notes(12, 16);
    node.connectInport(0, &notes);
    ASSERT_TRUE(node.getProcessFunc().hasFunction());
    // The key sets are compared as whole words, so the record must start from zero.
    std::memset(readout(2), 0, mvr::core::NoteObserverAtomNode::RECORD_BYTES);
    // 100 samples of processing delay, chunks of FRAMES (480): a note-on at 400 is heard in the next chunk.
    context.setTotalProcessingDelay(100);
    using N = engine::NoteEvent;
    auto chunk = [&](std::vector<N> const& events) {
        notes.getEventBuffer()->clear();
        for (N const& event : events)
            notes.getEventBuffer()->appendRecord(&event);
        node.process(&context);
    };
    // The record starts with two 64-bit words of held keys, followed by two of ended keys at 16.
    // Then come four tables of 128 floats: the note-on value at 32, transpose at 544, timbre at
    // 1056 and pressure at 1568. Key 70 is thus bit 6 of word 1, and its value lies at 32 + 280.
    auto heldWord = [&](int word) { return at<uint64_t>(2, size_t(word) * 8); };
    auto endedWord = [&](int word) { return at<uint64_t>(2, 16 + size_t(word) * 8); };
    chunk({note(N::NOTE_ON, 0, 64, 0.8f, 10), note(N::NOTE_ON, 0, 70, 0.6f, 400)});
    EXPECT_EQ(heldWord(1), uint64_t(1)) << "key 64 is bit 0 of word 1";
    EXPECT_FLOAT_EQ(at<float>(2, 32 + 64 * 4), 0.8f);
    // The note-on at 10 is heard at 110, inside this chunk. The one at 400 is heard at 500, past
    // the 480 frames, so it waits and falls due 20 samples into the next chunk.
    EXPECT_EQ(node.getPendingCount(), 1u);
    chunk({note(N::PRESSURE, 0, 64, 0.3f, 0), note(N::TRANSPOSE, 0, 64, 2.0f, 1), note(N::TIMBRE, 0, 64, -0.5f, 2),
           note(N::NOTE_CHOKE, 0, 64, 0.0f, 3)});
    EXPECT_EQ(heldWord(1), uint64_t(1) << 6) << "key 70 heard, key 64 choked";
    // A choke moves the key from the held set to the ended one, and the expression values that
    // came before it stay readable.
    EXPECT_EQ(endedWord(1), uint64_t(1));
    EXPECT_FLOAT_EQ(at<float>(2, 1568 + 64 * 4), 0.3f);
    EXPECT_FLOAT_EQ(at<float>(2, 544 + 64 * 4), 2.0f);
    EXPECT_FLOAT_EQ(at<float>(2, 1056 + 64 * 4), -0.5f);
    EXPECT_FALSE(node.isHeld(64));
    EXPECT_TRUE(node.isHeld(70));
    // A new note-on of the key clears its ended bit and its expression values.
    chunk({note(N::NOTE_ON, 0, 64, 0.9f, 0), note(N::NOTE_OFF, 0, 70, 0.0f, 0)});
    EXPECT_EQ(heldWord(1), uint64_t(1));
    // Key 70 was released in this chunk and its bit is clear as well: a plain note-off does not
    // mark a key as ended, whereas the choke did.
    EXPECT_EQ(endedWord(1), uint64_t(0));
    EXPECT_FLOAT_EQ(at<float>(2, 1568 + 64 * 4), 0.0f);
    EXPECT_FLOAT_EQ(at<float>(2, 32 + 64 * 4), 0.9f);
}

TEST_F(AnalysisReadouts, ANoteOnAndItsNoteOffInOneChunkLeaveTheKeyUnheldWithItsValue) {
    auto observer = atom<mvr::core::NoteObserverAtomBase>(mvr::core::NoteObserverAtomClass::getInstance(), 2);
    mvr::core::NoteObserverAtomNode node(observer.get());
    engine::EventOutport notes(12, 16);
    node.connectInport(0, &notes);
    std::memset(readout(2), 0, mvr::core::NoteObserverAtomNode::RECORD_BYTES);
    using N = engine::NoteEvent;
    for (N const& event : {note(N::NOTE_ON, 0, 5, 0.7f, 10), note(N::NOTE_OFF, 0, 5, 0.0f, 20)})
        notes.getEventBuffer()->appendRecord(&event);
    node.process(&context);
    EXPECT_EQ(at<uint64_t>(2, 0), 0u) << "not held";
    EXPECT_EQ(at<uint64_t>(2, 16), 0u) << "not ended";
    // The value is written at the note-on and outlives the note-off, so the velocity of a note
    // shorter than a chunk can still be read although neither key set shows it.
    EXPECT_FLOAT_EQ(at<float>(2, 32 + 5 * 4), 0.7f);
    EXPECT_FALSE(node.isHeld(5));
}

} // namespace
