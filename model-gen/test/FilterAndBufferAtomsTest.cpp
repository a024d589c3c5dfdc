// The buffer writer and reader atoms sharing per-voice rings, the high-cut atom and the key-to-frequency
// and int-to-audio conversions, run through their processors' process functions.
#include "model-gen/mavro_common_atoms/BufferReaderAtomClass.h"
#include "model-gen/mavro_common_atoms/BufferWriterAtomClass.h"
#include "model-gen/mavro_common_atoms/HighCutAtomClass.h"
#include "model-gen/mavro_common_atoms/IntToAudioAtomClass.h"
#include "model-gen/mavro_common_atoms/InterpolationMode.h"
#include "model-gen/mavro_common_atoms/KeyToFrequencyAtomClass.h"
#include "model-gen/mavro_core/ChannelCount.h"
#include "model-gen/test/AtomTestSupport.h"
#include "model-gen/test/ComponentTestSupport.h"
#include "src/main/cpp/core/Arguments.h"
#include "src/main/cpp/core/PortList.h"
#include "src/main/cpp/dsp/AudioBuffer.h"
#include "src/main/cpp/port/EventInport.h"
#include "src/main/cpp/test/DspTestSupport.h"
#include "src/main/cpp/test/EngineTestSupport.h"
#include "src/main/cpp/test/ProcessorTestSupport.h"
#include "src/main/cpp/test/RealtimeAllocationHook.h"
#include "src/main/model-cpp/atoms/frames-delays/BufferAtomProcessors.h"
#include "src/main/model-cpp/atoms/frames-delays/BufferReaderAtom.h"
#include "src/main/model-cpp/atoms/frames-delays/BufferReaderAtomNode.h"
#include "src/main/model-cpp/atoms/frames-delays/BufferWriterAtom.h"
#include "src/main/model-cpp/atoms/frames-delays/SharedAudioBuffer.h"
#include "src/main/model-cpp/atoms/math/ConversionAtomProcessors.h"
#include "src/main/model-cpp/atoms/math/IntToAudioAtom.h"
#include "src/main/model-cpp/atoms/math/KeyToFrequencyAtom.h"
#include "src/main/model-cpp/filter/HighCutAtom.h"
#include "src/main/model-cpp/filter/HighCutAtomProcessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace engine::test;
using namespace mvr::common_atoms;
using atomtest::madeFor;
using base::core::SmartPtr;
using mvr::core::ChannelCount;

// Samples per block. The delays expected below are built on it: the reader's minimum is 64 + 16 =
// 80 samples.
constexpr unsigned BLOCK = 64;
// The audio port types used here count in powers of two: type 0 carries 1 float per frame, 1
// carries 2, 2 carries 4 and 3 carries 8.
constexpr engine::PortType MONO = 0;
constexpr engine::PortType STEREO = 1;

class FilterAndBufferAtoms : public atomtest::AtomNodeFixture {
protected:
    TestEngine engine{BLOCK};
    engine::Context context = makeContext(BLOCK);

    // Sets up the writer's channel count and its length in seconds, but makes no ring. Rings
    // appear when they are asked for, when a reader is linked through its own setter, or when a
    // reader's processor is made.
    SmartPtr<BufferWriterAtom> writerWith(ChannelCount* channels, double seconds) {
        auto writer = componenttest::make<BufferWriterAtom>(BufferWriterAtomClass::getInstance());
        change([&] {
            writer->doSetChannelCount(channels);
            writer->doSetBufferLength(seconds);
        });
        return writer;
    }
    // Links the writer through the base class's setter, which only stores the link. The atom's own
    // doSetBuffer would also make the rings and tell the processors, which the tests of that path
    // call for themselves.
    SmartPtr<BufferReaderAtom> readerOf(BufferWriterAtom* writer, InterpolationMode* mode, bool timeIsScalar = true) {
        auto reader = componenttest::make<BufferReaderAtom>(BufferReaderAtomClass::getInstance());
        change([&] {
            reader->doSetInterpolationMode(mode);
            reader->doSetTimeIsScalar(timeIsScalar);
        });
        reader->BufferReaderAtomBase::doSetBuffer(writer);
        return reader;
    }
};

// --- Buffer writer and reader ---

// Message 0 as the reader atom sends it: the writer's rings of `voices` voices, with references of the
// message's own (released with it).
std::unique_ptr<engine::Arguments> ringsMessage(BufferWriterAtom* writer, int voices = 1) {
    // The release hands the shared rings to the Arguments, which then owns them, so the references
    // last exactly as long as the message. Destroying it takes one reference off each ring.
    return std::unique_ptr<engine::Arguments>(
        (new engine::Arguments())->addOwnedPointer(writer->shareBuffersUpTo(voices).release()));
}

// The capacity counts floats over all channels at 48 kHz. One second of mono needs 48000 + 32 =
// 48032, which rounds up to 65536; stereo needs 96032 and gets 131072. A length of 0 gives 32
// itself, since a sum that is already a power of two is kept.
TEST_F(FilterAndBufferAtoms, RingsHoldAPowerOfTwoAboveTheLengthPlus32) {
    struct Case {
        ChannelCount* channels;
        double seconds;
        int32_t ringChannels;
        int32_t capacity;
    } const cases[] = {
        {ChannelCount::MONO, 1.0, 1, 65536},    {ChannelCount::STEREO, 1.0, 2, 131072},
        {ChannelCount::PARENT, 1.0, 2, 131072}, {ChannelCount::QUAD, 1.0, 1, 65536},
        {ChannelCount::MONO, 0.0, 1, 32},       {ChannelCount::MONO, 0.5, 1, 32768},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.capacity);
        auto writer = writerWith(c.channels, c.seconds);
        // getBuffer makes the ring of voice 2 and those of the voices below it, whereas findBuffer
        // only looks one up, which is why voice 3 is still null afterwards.
        SharedAudioBuffer* ring = writer->getBuffer(2);
        ASSERT_NE(ring, nullptr);
        EXPECT_EQ(ring->getChannels(), c.ringChannels);
        EXPECT_EQ(ring->getCapacity(), c.capacity);
        EXPECT_NE(writer->findBuffer(0), nullptr) << "the voices below are made too";
        EXPECT_EQ(writer->findBuffer(3), nullptr);
        EXPECT_EQ(ring->getWritePosition(), 0);
        EXPECT_EQ(ring->getFilled(), 0);
    }
}

TEST_F(FilterAndBufferAtoms, TheReaderScalesSecondsAndKeepsAMinimumDelayOfABlockPlus16) {
    auto writer = writerWith(ChannelCount::MONO, 1.0);
    for (bool oversample : {false, true}) {
        auto reader = readerOf(writer.get(), InterpolationMode::NEAREST);
        change([&] { reader->doSetOversample(oversample); });
        auto p = madeFor<BufferReaderAtomProcessor>(reader.get(), engine::portList(MONO), engine::portList(MONO));
        int64_t const factor = oversample ? 4 : 1;
        // The rate turns seconds into a delay in 32.32 fixed point: whole samples in the upper 32
        // bits, the fraction in the lower. One second becomes 48000 x 2^32, or four times that
        // when the ring holds four sub-samples per frame.
        EXPECT_EQ(p->getRate(), float(48000.0 * 4294967296.0 * double(factor)));
        // The multiplication binds tighter than the shift, so this is 80 << 32 without
        // oversampling and 320 << 32 with it.
        EXPECT_EQ(p->getMinimumDelay(), (int64_t(BLOCK) + 16) * factor << 32);
        EXPECT_EQ(p->getSharedBuffer(), writer->findBuffer(0));
    }
}

// A writer and a reader of one voice, the reader run first in every block, over a ramp 1, 2, 3 ...
struct DelayRun {
    std::vector<std::vector<float>> blocks; // the reader's output per block, n floats
    // Kept beside the values because blocks holds a compressed block spread out to 64 equal
    // floats, which alone would not tell it from a full one.
    std::vector<bool> compressed;
};

class BufferRoundTrip : public FilterAndBufferAtoms {
protected:
    // The reader runs before the writer, so in block b the ring holds only the b x 64 samples of
    // the earlier blocks. That order is why a delay shorter than a block cannot be served and the
    // reader has a minimum.
    DelayRun run(InterpolationMode* mode, float seconds, int blocks) {
        auto writer = writerWith(ChannelCount::MONO, 1.0);
        auto reader = readerOf(writer.get(), mode);
        auto w = madeFor<BufferWriterAtomProcessor>(writer.get(), engine::portList(MONO), engine::portList());
        auto r = madeFor<BufferReaderAtomProcessor>(reader.get(), engine::portList(MONO), engine::portList(MONO));
        AudioSource signal(BLOCK, 1), time(BLOCK, 1);
        time.setConstant(seconds);
        w->connectInport(0, signal.port());
        r->connectInport(0, time.port());
        w->startProcessing();
        DelayRun out;
        for (int b = 0; b < blocks; ++b) {
            // Sample t of the run carries the value t + 1, so an output value names the sample it
            // came from and 0 can only mean silence.
            std::vector<float> ramp(BLOCK);
            for (unsigned i = 0; i < BLOCK; ++i)
                ramp[i] = float(b * int(BLOCK) + int(i) + 1);
            signal.setSamples(ramp);
            r->process(&context);
            w->process(&context);
            engine::AudioBuffer const* o = audioOf(r.get());
            out.compressed.push_back(o->isCompressed());
            std::vector<float> values(BLOCK);
            // A compressed buffer holds one value for the whole block, so only its first float may
            // be read.
            for (unsigned i = 0; i < BLOCK; ++i)
                values[i] = o->isCompressed() ? o->data()[0] : o->data()[i];
            out.blocks.push_back(values);
        }
        return out;
    }
};

// The times 0 and -1 second both end up at the minimum of 80 samples. That is a whole number, so
// the linear reader has no fraction to blend and must match the nearest one value for value.
TEST_F(BufferRoundTrip, WholeSampleReadersDelayByTheMinimumAndLinearEqualsNearest) {
    DelayRun const nearest = run(InterpolationMode::NEAREST, 0.0f, 6);
    DelayRun const linear = run(InterpolationMode::LINEAR, -1.0f, 6);
    EXPECT_TRUE(nearest.compressed[0]) << "silent until filled reaches D - n";
    for (int b = 1; b < 6; ++b) {
        EXPECT_FALSE(nearest.compressed[size_t(b)]);
        for (unsigned i = 0; i < BLOCK; ++i) {
            // The index of the recorded sample that is due here. In block 1, sample 16 gives 64 +
            // 16 - 80 = 0, the first of the ramp, with value 1; the 16 samples before it lie ahead
            // of the recording and must be 0.
            int const k = b * int(BLOCK) + int(i) - int(BLOCK + 16);
            EXPECT_EQ(nearest.blocks[size_t(b)][i], k >= 0 ? float(k + 1) : 0.0f) << b << " " << i;
        }
    }
    EXPECT_EQ(nearest.blocks, linear.blocks);
}

TEST_F(BufferRoundTrip, TheFirReaderWaitsForTheWholeDelayAndReadsEightSamplesLater) {
    // Eight blocks are run so that several remain after the start. Block 2 is the first with
    // enough recorded (128 of 80) but is not compared, being close to the ramp's start. At block
    // 3, sample 0, the expected value is 192 - 80 + 8 + 1 = 121, where a whole-sample reader gives
    // 113.
    DelayRun const fir = run(InterpolationMode::FIR, 0.0f, 8);
    EXPECT_TRUE(fir.compressed[0]);
    EXPECT_TRUE(fir.compressed[1]) << "filled 64 < D 80, where the whole-sample reader already plays";
    for (int b = 3; b < 8; ++b)
        for (unsigned i = 0; i < BLOCK; ++i) {
            // A ramp is interpolated almost exactly away from its start.
            float const expected = float(b * int(BLOCK) + int(i) - int(BLOCK + 16) + 8 + 1);
            EXPECT_NEAR(fir.blocks[size_t(b)][i], expected, 0.02f * expected) << b << " " << i;
        }
}

// With "oversample" on both atoms a frame carries 4 sub-samples (8 floats, 4 stereo pairs, from an "octa"
// writer): the ring runs at four times the rate and a time of 0 delays by four blocks' worth of sub-samples
// plus 16 x 4. The whole-sample readers play the ramp exactly once filled reaches D - n; the "fir" reader reads
// a per-frame time for each of the frame's 4 sub-samples and lands 8 sub-samples later.
TEST_F(FilterAndBufferAtoms, AWholeOversampledRunDelaysBySubSamples) {
    struct Case {
        ChannelCount* channels;
        engine::PortType type;
        unsigned lanes; // floats per frame
        InterpolationMode* mode;
        float seconds; // 0: the minimum; else a time per frame, the frame's index adding 1/48000 s
    } const cases[] = {
        {ChannelCount::MONO, 2, 4, InterpolationMode::NEAREST, 0.0f},
        {ChannelCount::OCTA, 3, 8, InterpolationMode::LINEAR, 0.0f},
        {ChannelCount::MONO, 2, 4, InterpolationMode::FIR, 0.01f},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.lanes);
        auto writer = writerWith(c.channels, 1.0);
        change([&] { writer->doSetOversample(true); });
        auto reader = readerOf(writer.get(), c.mode);
        // Set before the processor is made, because a processor keeps the minimum delay it was
        // made with even if a later message switches oversampling on.
        change([&] { reader->doSetOversample(true); });
        auto w = madeFor<BufferWriterAtomProcessor>(writer.get(), engine::portList(c.type), engine::portList());
        auto r = madeFor<BufferReaderAtomProcessor>(reader.get(), engine::portList(MONO), engine::portList(c.type));
        // Eight lanes are 4 sub-samples of a stereo pair, so the ring has two channels; four lanes
        // are 4 sub-samples of a single channel.
        int const step = c.lanes == 8 ? 2 : 1; // floats per sub-sample
        ASSERT_EQ(writer->findBuffer(0)->getChannels(), step);
        // Two channels for one second need 2 x 192000 + 32 = 384032 floats, rounded up to 524288.
        // One channel needs 192032 and gets 262144.
        EXPECT_EQ(writer->findBuffer(0)->getCapacity(), c.lanes == 8 ? 524288 : 262144) << "4 x 48000 per second";
        AudioSource signal(BLOCK, c.lanes), time(BLOCK, 1);
        // In the case with a time per frame the delay grows by one frame, or 4 sub-samples, with
        // each frame. The read position therefore stays within the same four sub-samples
        // throughout a block, which shows whether every frame's own time is used.
        std::vector<float> times(BLOCK);
        for (unsigned i = 0; i < BLOCK; ++i)
            times[i] = c.seconds == 0.0f ? 0.0f : c.seconds + float(i) / 48000.0f;
        // The minimum case gets a compressed time input, one value for the block, while the other
        // gets a full buffer, so both forms of time input are run.
        if (c.seconds == 0.0f)
            time.setConstant(0.0f);
        else
            time.setSamples(times);
        w->connectInport(0, signal.port());
        r->connectInport(0, time.port());
        w->startProcessing();
        int const n = int(BLOCK) * 4; // sub-samples per block
        int const minimum = (int(BLOCK) + 16) * 4;
        // Rounded to float like the rate the processor reports, so the delays worked out below
        // carry the same rounding.
        float const rate = float(48000.0 * 4 * 4294967296.0);
        // The first block with sound, or -1 while there was none, so a run that stays silent to
        // the end cannot pass the check after the loop.
        int firstPlayed = -1;
        for (int b = 0; b < 40; ++b) {
            std::vector<float> ramp(BLOCK * c.lanes);
            for (unsigned k = 0; k < ramp.size(); ++k)
                ramp[k] = float(b * int(ramp.size()) + int(k) + 1); // sub-sample j, channel ch: j * step + ch + 1
            signal.setSamples(ramp);
            r->process(&context);
            w->process(&context);
            engine::AudioBuffer const* o = audioOf(r.get());
            // What the ring held when the reader ran, counted in floats. Block b itself is not
            // included, as the writer comes second.
            int64_t const filled = int64_t(b) * n * step;
            if (c.mode != InterpolationMode::FIR) {
                // Silent (compressed) until filled reaches step (D - n), then the ramp exactly.
                EXPECT_EQ(o->isCompressed(), filled < int64_t(step) * (minimum - n)) << b;
                // Silence is due in block 0 only: one channel needs 320 - 256 = 64 recorded
                // floats, and block 1 already finds 256.
                if (o->isCompressed())
                    continue;
                if (firstPlayed < 0)
                    firstPlayed = b;
                for (int j = 0; j < n; ++j)
                    for (int ch = 0; ch < step; ++ch) {
                        // Counted in sub-samples, not floats. In block 1, j = 64 gives 256 + 64 -
                        // 320 = 0, the first recorded sub-sample; for a stereo ring its two
                        // channels carry the values 1 and 2.
                        int const k = b * n + j - minimum;
                        ASSERT_EQ(o->data()[j * step + ch], k >= 0 ? float(k * step + ch + 1) : 0.0f)
                            << b << " " << j << " " << ch;
                    }
                continue;
            }
            // With a time for each frame the silence can end in the middle of a block, so the
            // output is a full buffer from the start and its silent part is written as zeros.
            ASSERT_FALSE(o->isCompressed());
            for (int j = 0; j < n; ++j) {
                // Sub-sample j takes its frame's time; a ramp is interpolated almost exactly, 8 later.
                int64_t const d = int64_t(rate * times[unsigned(j) >> 2]);
                // The upper 32 bits are the whole sub-samples of the delay. They decide whether
                // enough has been recorded, while the fraction in d still counts for the
                // interpolated value.
                int64_t const D = d >> 32;
                int64_t const at = int64_t(b) * n + j;
                float const got = o->data()[j];
                // Decided for each sub-sample, since the delay rises from about 1920 to about 2172
                // within a block. Block 8 finds 2048 recorded, so its first frames play and its
                // last ones are still silent.
                if (filled < D) {
                    ASSERT_EQ(got, 0.0f) << b << " " << j;
                } else if (at - D >= 0) {
                    // The ramp value at the exact, fractional read point, moved on by the 8
                    // sub-samples of the interpolating reader and by 1 because the ramp starts at
                    // 1.
                    double const expected = double(at) - double(d) / 4294967296.0 + 8 + 1;
                    ASSERT_NEAR(got, expected, 0.01 * expected) << b << " " << j;
                    if (firstPlayed < 0)
                        firstPlayed = b;
                }
            }
        }
        // 0.01 s at four times 48 kHz is 1920 sub-samples: the ring has filled that after 8 blocks of 256.
        EXPECT_EQ(firstPlayed, c.mode != InterpolationMode::FIR ? 1 : 8);
    }
}

// A constant input fills the ring with its pattern; a restart of the writer silences the reader again
// until the ring is filled anew.
TEST_F(FilterAndBufferAtoms, ACompressedInputIsRecordedAndARestartStartsTheFillingAgain) {
    // A tenth of a second is 4800 samples, well beyond what the few blocks of this test record, so
    // the ring does not wrap round.
    auto writer = writerWith(ChannelCount::MONO, 0.1);
    auto reader = readerOf(writer.get(), InterpolationMode::NEAREST);
    auto w = madeFor<BufferWriterAtomProcessor>(writer.get(), engine::portList(MONO), engine::portList());
    auto r = madeFor<BufferReaderAtomProcessor>(reader.get(), engine::portList(MONO), engine::portList(MONO));
    AudioSource signal(BLOCK, 1), time(BLOCK, 1);
    // A constant source hands the writer a compressed block. It must still record 64 samples, or
    // the ring would not fill at the normal pace.
    signal.setConstant(0.5f);
    time.setConstant(0.0f);
    w->connectInport(0, signal.port());
    r->connectInport(0, time.port());
    w->startProcessing();
    auto step = [&] {
        r->process(&context);
        w->process(&context);
        return audioOf(r.get());
    };
    for (int b = 0; b < 3; ++b)
        step();
    // The fourth block reads with 192 samples recorded. Its oldest sample is 192 - 80 = 112, so
    // the whole block falls inside the recording.
    engine::AudioBuffer const* o = step();
    ASSERT_FALSE(o->isCompressed());
    for (unsigned i = 0; i < BLOCK; ++i)
        EXPECT_EQ(o->data()[i], 0.5f);
    SharedAudioBuffer const* ring = writer->findBuffer(0);
    // The writer has run four times by now, once after each read, which makes 256.
    EXPECT_EQ(ring->getFilled(), int32_t(4 * BLOCK));
    // Starting the writer again empties the ring by its fill count, so what was recorded before
    // must not be heard any more.
    w->startProcessing();
    EXPECT_EQ(ring->getFilled(), 0);
    EXPECT_TRUE(step()->isCompressed()) << "silent until filled reaches D - n again";
    // One block was recorded since the restart. Sample i reads position 64 + i - 80 = i - 16, so
    // the first 16 reach back before the restart and have to be 0.
    o = step();
    ASSERT_FALSE(o->isCompressed());
    for (unsigned i = 0; i < BLOCK; ++i)
        EXPECT_EQ(o->data()[i], i < 16 ? 0.0f : 0.5f) << "the block before the restart point was silenced";
}

// Every reader function, the writer and a change of the link between two writers whose rings exist.
TEST_F(FilterAndBufferAtoms, ProcessingAndSwappingRingsAllocateNothing) {
    auto mono = writerWith(ChannelCount::MONO, 0.1);
    auto stereo = writerWith(ChannelCount::STEREO, 0.1);
    auto other = writerWith(ChannelCount::MONO, 0.1);
    // Makes the ring to be swapped in ahead of time, since making one while allocations are
    // counted would be counted too.
    other->createBuffersUpTo(1);
    struct Case {
        BufferWriterAtom* writer;
        InterpolationMode* mode;
        bool timeIsScalar;
        engine::PortType type;
    } const cases[] = {
        {mono.get(), InterpolationMode::NEAREST, true, MONO},     {mono.get(), InterpolationMode::FIR, true, MONO},
        {stereo.get(), InterpolationMode::NEAREST, true, STEREO}, {stereo.get(), InterpolationMode::FIR, true, STEREO},
        {stereo.get(), InterpolationMode::FIR, false, STEREO},
    };
    // Holds the reader atoms for the whole test, along with the processors made for them and the
    // time sources connected to their inputs.
    std::vector<SmartPtr<BufferReaderAtom>> readers;
    std::vector<std::unique_ptr<BufferReaderAtomProcessor>> processors;
    std::vector<std::unique_ptr<AudioSource>> times;
    for (Case const& c : cases) {
        readers.push_back(readerOf(c.writer, c.mode, c.timeIsScalar));
        processors.push_back(madeFor<BufferReaderAtomProcessor>(readers.back().get(), engine::portList(c.type),
                                                                engine::portList(c.type)));
        times.push_back(std::make_unique<AudioSource>(BLOCK, 2));
        // 0.002 s is 96 samples, just above the minimum of 80. The samples are set one by one, so
        // the readers get a full time buffer and not a compressed constant.
        times.back()->setSamples(std::vector<float>(2 * BLOCK, 0.002f));
        processors.back()->connectInport(0, times.back()->port());
    }
    auto w = madeFor<BufferWriterAtomProcessor>(stereo.get(), engine::portList(STEREO), engine::portList());
    AudioSource signal(BLOCK, 2);
    signal.setSamples(std::vector<float>(2 * BLOCK, 0.25f));
    w->connectInport(0, signal.port());
    // Both messages are built before the counting starts, because building them allocates. They
    // also outlive it and hold references of their own, so no ring loses its last reference during
    // the swaps.
    std::unique_ptr<engine::Arguments> toOther = ringsMessage(other.get());
    std::unique_ptr<engine::Arguments> back = ringsMessage(mono.get());
    enginetest::startCountingAllocationsOnThisThread();
    for (int b = 0; b < 8; ++b) {
        w->process(&context);
        for (auto& p : processors)
            p->process(&context);
    }
    // Swaps the first reader to the other writer's ring and back again. Both directions are
    // counted, and the reader must end on the ring it started with.
    processors[0]->onMessage(BufferReaderAtomProcessor::SET_BUFFER_MESSAGE, toOther.get());
    processors[0]->onMessage(BufferReaderAtomProcessor::SET_BUFFER_MESSAGE, back.get());
    EXPECT_EQ(enginetest::stopCountingAllocations(), 0);
    EXPECT_EQ(processors[0]->getSharedBuffer(), mono->findBuffer(0));
}

TEST_F(FilterAndBufferAtoms, MessagesReChooseTheFunctionAndAClearedBufferStopsTheReader) {
    auto writer = writerWith(ChannelCount::MONO, 1.0);
    auto reader = readerOf(writer.get(), InterpolationMode::FIR);
    auto r = madeFor<BufferReaderAtomProcessor>(reader.get(), engine::portList(MONO), engine::portList(MONO));
    // Kept so that the function chosen after the mode message can be told apart from this one.
    auto const fir = r->getProcessFunc();
    ASSERT_TRUE(fir.hasFunction());
    std::unique_ptr<engine::Arguments> nearest(engine::Arguments::createWithInt64(0));
    r->onMessage(BufferReaderAtomProcessor::INTERPOLATION_MODE_MESSAGE, nearest.get());
    EXPECT_EQ(r->getInterpolationMode(), 0);
    EXPECT_TRUE(r->getProcessFunc().hasFunction());
    EXPECT_FALSE(r->getProcessFunc() == fir);
    // A mode number that no reader function belongs to leaves the processor without a function.
    // Sending mode 0 again below must bring one back, so the state is not lasting.
    std::unique_ptr<engine::Arguments> other(engine::Arguments::createWithInt64(5));
    r->onMessage(BufferReaderAtomProcessor::INTERPOLATION_MODE_MESSAGE, other.get());
    EXPECT_FALSE(r->getProcessFunc().hasFunction()) << "no interpolation of that number";
    r->onMessage(BufferReaderAtomProcessor::INTERPOLATION_MODE_MESSAGE, nearest.get());
    std::unique_ptr<engine::Arguments> oversample(engine::Arguments::createWithBool(true));
    r->onMessage(BufferReaderAtomProcessor::OVERSAMPLE_MESSAGE, oversample.get());
    EXPECT_TRUE(r->isOversampled());
    EXPECT_EQ(r->getMinimumDelay(), int64_t(BLOCK + 16) << 32) << "kept from when it was made";

    SharedAudioBuffer* ring = writer->findBuffer(0);
    // The starting count, with the writer and the processor each holding the ring. The checks
    // below are relative to it.
    int32_t const held = ring->getRefCount();
    std::unique_ptr<engine::Arguments> none(engine::Arguments::createWithPointer(nullptr));
    // A null ring takes the function away and releases the processor's reference, which brings the
    // count down to held - 1.
    r->onMessage(BufferReaderAtomProcessor::SET_BUFFER_MESSAGE, none.get());
    EXPECT_FALSE(r->getProcessFunc().hasFunction());
    EXPECT_EQ(ring->getRefCount(), held - 1);
    std::unique_ptr<engine::Arguments> again = ringsMessage(writer.get());
    // The message arrives with a reference of its own and the processor takes another: held - 1 +
    // 2 = held + 1. Resetting the message brings the count back to held.
    r->onMessage(BufferReaderAtomProcessor::SET_BUFFER_MESSAGE, again.get());
    EXPECT_EQ(r->getSharedBuffer(), ring);
    EXPECT_TRUE(r->getProcessFunc().hasFunction());
    EXPECT_EQ(ring->getRefCount(), held + 1) << "the message's own, until it goes";
    again.reset();
    EXPECT_EQ(ring->getRefCount(), held);
}

// The link change makes every voice's ring on the object-manager thread before the processors hear of it.
TEST_F(FilterAndBufferAtoms, SettingTheLinkMakesTheRingsBeforeTheMessage) {
    auto writer = writerWith(ChannelCount::MONO, 0.1);
    auto reader = componenttest::make<BufferReaderAtom>(BufferReaderAtomClass::getInstance());
    // Configuring the writer made no ring, so one that is found after the link change was made by
    // that change.
    EXPECT_EQ(writer->findBuffer(0), nullptr);
    // Calls the atom's own setter, unlike readerOf, because the making of the rings is part of
    // that setter.
    change([&] { reader->doSetBuffer(writer.get()); });
    EXPECT_NE(writer->findBuffer(0), nullptr);
}

// The link changes to a writer atom that is deleted before the change reaches the audio thread: the
// rings travel with references of their own, so the reader's processors take the ring they were sent
// (no read of the deleted atom), and the node gives the message's references back to the object-manager
// thread.
TEST_F(FilterAndBufferAtoms, AWriterDeletedBeforeTheLinkChangeArrivesLeavesTheReaderItsRing) {
    auto first = writerWith(ChannelCount::MONO, 0.1);
    auto reader = readerOf(first.get(), InterpolationMode::NEAREST);
    std::unique_ptr<mvr::core::EngineObjectNode> node = nodeOf(reader.get());
    auto* atomNode = dynamic_cast<BufferReaderAtomNode*>(node.get());
    ASSERT_NE(atomNode, nullptr);
    // Exactly one processor is needed here: the reference counts below would be higher with more
    // voices.
    ASSERT_EQ(atomNode->getProcessors().size(), 1u);
    auto* r = static_cast<BufferReaderAtomProcessor*>(atomNode->getProcessors()[0]);
    EXPECT_EQ(r->getSharedBuffer(), first->findBuffer(0));

    auto next = writerWith(ChannelCount::MONO, 0.1);
    // Leaves the message waiting in the queue, unlike a change that is carried through to the
    // processors. The writer can thus be deleted between the sending and the arrival.
    commit([&] { reader->doSetBuffer(next.get()); });
    SharedAudioBuffer* ring = next->findBuffer(0);
    ASSERT_NE(ring, nullptr);
    reader->BufferReaderAtomBase::doSetBuffer(nullptr); // the link goes with its target
    // Drops the last reference to the writer atom, and with it the writer's hold on the ring. From
    // here on only the waiting message keeps the raw ring pointer valid.
    next = nullptr;
    EXPECT_EQ(ring->getRefCount(), 1) << "the message's";
    // Delivers the message. The processor takes a reference to the new ring and gives up the first
    // writer's.
    manager.processQueue();
    EXPECT_EQ(r->getSharedBuffer(), ring);
    EXPECT_EQ(ring->getRefCount(), 2) << "the processor's, and the message's until the next idle tick";
    // The message is released only here, away from the processing of the queue, which leaves the
    // processor as the ring's only holder.
    idle();
    EXPECT_EQ(ring->getRefCount(), 1);
    finish(node);
}

// A ring outlives its writer atom while a reader holds it.
TEST_F(FilterAndBufferAtoms, AReaderKeepsItsRingAliveAfterTheWriterGoes) {
    auto writer = writerWith(ChannelCount::MONO, 0.1);
    auto reader = readerOf(writer.get(), InterpolationMode::NEAREST);
    auto r = madeFor<BufferReaderAtomProcessor>(reader.get(), engine::portList(MONO), engine::portList(MONO));
    SharedAudioBuffer* ring = r->getSharedBuffer();
    // One reference is the writer's and one the processor's. The link between the atoms holds
    // none.
    EXPECT_EQ(ring->getRefCount(), 2);
    reader->BufferReaderAtomBase::doSetBuffer(nullptr);
    writer = nullptr;
    EXPECT_EQ(ring->getRefCount(), 1);
    std::unique_ptr<engine::Arguments> none(engine::Arguments::createWithPointer(nullptr));
    // The processor's reference was the last one, so the ring is freed and the local ring pointer
    // must not be read from here on.
    r->onMessage(BufferReaderAtomProcessor::SET_BUFFER_MESSAGE, none.get()); // retired, freed at once here
    EXPECT_EQ(r->getSharedBuffer(), nullptr);
}

TEST_F(FilterAndBufferAtoms, TimesPerChannelGiveIndependentLeftAndRightDelays) {
    auto writer = writerWith(ChannelCount::STEREO, 1.0);
    // With timeIsScalar false the time input carries one value per channel, so its port is stereo
    // like the signal's.
    auto reader = readerOf(writer.get(), InterpolationMode::NEAREST, false);
    auto w = madeFor<BufferWriterAtomProcessor>(writer.get(), engine::portList(STEREO), engine::portList());
    auto r = madeFor<BufferReaderAtomProcessor>(reader.get(), engine::portList(STEREO), engine::portList(STEREO));
    AudioSource signal(BLOCK, 2), time(BLOCK, 2);
    // A single compressed stereo frame of times. The left channel's 0 is raised to the minimum of
    // 80 samples; the right one's 400 samples are above it and stay.
    setCompressed(*time.port(), {0.0f, 400.0f / 48000.0f});
    w->connectInport(0, signal.port());
    r->connectInport(0, time.port());
    w->startProcessing();
    int peak[2] = {-1, -1};
    float best[2] = {0, 0};
    // The impulse comes once the ring is filled beyond both delays: a channel reads nothing before.
    for (int b = 0; b < 30; ++b) {
        // Both channels get the impulse in frame 0 of block 10, frame 640 of the run, so a
        // channel's delay can be read off where its peak appears.
        std::vector<float> frames(2 * BLOCK, 0.0f);
        if (b == 10)
            frames[0] = frames[1] = 1.0f;
        signal.setSamples(frames);
        r->process(&context);
        w->process(&context);
        engine::AudioBuffer const* o = audioOf(r.get());
        // A compressed block has only one frame, so it is skipped and not indexed beyond it.
        for (unsigned i = 0; i < BLOCK && !o->isCompressed(); ++i)
            for (int c = 0; c < 2; ++c)
                if (o->data()[2 * i + unsigned(c)] > best[c]) {
                    // Only a larger value replaces the best one, so the first of several equal
                    // maxima gives the position.
                    best[c] = o->data()[2 * i + unsigned(c)];
                    peak[c] = b * int(BLOCK) + int(i);
                }
    }
    // The interpolated point lies 8 frames after the whole-sample position at the same delay.
    EXPECT_EQ(peak[0], 10 * int(BLOCK) + int(BLOCK + 16) - 8);
    // 640 + 400 - 8 = 1032, against 640 + 80 - 8 = 712 on the left: each channel follows its own
    // time.
    EXPECT_EQ(peak[1], 10 * int(BLOCK) + 400 - 8);
    EXPECT_GT(best[0], 0.8f);
    EXPECT_GT(best[1], 0.8f);
}

// --- High cut ---

float runHighCut(HighCutAtomProcessor& p, AudioSource& cutoff, float hz, engine::Context const& context) {
    // Runs a single block at a constant cutoff and returns its last sample, where the filter has
    // come furthest. The filter's state carries over from one call to the next.
    cutoff.setConstant(hz);
    p.process(&context);
    return audioOf(&p)->data()[BLOCK - 1];
}

// The filter computes y = (1 - a) x + a y', with y' the output before. A coefficient of 0
// therefore passes the input unchanged, and 1 ignores the input and repeats the last output.
TEST_F(FilterAndBufferAtoms, TheHighCutCoefficientFollowsTheCutoffOnlyWhenItIsUsable) {
    auto atom = componenttest::make<HighCutAtom>(HighCutAtomClass::getInstance());
    auto p = madeFor<HighCutAtomProcessor>(atom.get(), engine::portList(MONO, MONO), engine::portList(MONO));
    AudioSource signal(BLOCK, 1), cutoff(BLOCK, 1);
    p->connectInport(0, signal.port());
    p->connectInport(1, cutoff.port());
    signal.setConstant(1.0f);
    EXPECT_EQ(runHighCut(*p, cutoff, 0.0f, context), 1.0f) << "0 Hz on the first block passes";
    EXPECT_EQ(p->getCoefficient(), 0.0f);
    runHighCut(*p, cutoff, 1000.0f, context);
    float const a = p->getCoefficient();
    EXPECT_GT(a, 0.0f);
    // NaN is neither in nor out of the usable range by comparison, so it needs a case of its own:
    // the old coefficient must stay, or NaN would get into the filter's state.
    runHighCut(*p, cutoff, std::numeric_limits<float>::quiet_NaN(), context);
    EXPECT_EQ(p->getCoefficient(), a) << "NaN keeps the coefficient";
    struct Case {
        // Cutoffs at or below zero and from the sample rate upwards. Note that 0 Hz holds the
        // output here, after a usable cutoff, while on the very first block it passes the signal.
        float hz;
    } const holds[] = {{0.0f}, {-5.0f}, {48000.0f}, {96000.0f}};
    for (Case const& c : holds) {
        SCOPED_TRACE(c.hz);
        // Returns to a usable cutoff before each case, so that the coefficient of 1 found
        // afterwards is the work of this case and not left over from the last.
        runHighCut(*p, cutoff, 1000.0f, context);
        float const last = audioOf(p.get())->data()[BLOCK - 1];
        // The input jumps away from the level the filter was approaching, so an output that still
        // followed it would differ from the held value.
        signal.setConstant(-3.0f);
        EXPECT_EQ(runHighCut(*p, cutoff, c.hz, context), last) << "a = 1 holds the output";
        EXPECT_EQ(p->getCoefficient(), 1.0f);
        signal.setConstant(1.0f);
    }
}

TEST_F(FilterAndBufferAtoms, TheHighCutIsThreeDecibelsDownAtItsCutoffOnEveryChannelCount) {
    // The cutoff stays mono for all four signal types: one coefficient serves every channel, while
    // each channel keeps its own state.
    for (auto [type, channels] :
         {std::pair{MONO, 1u}, {STEREO, 2u}, {engine::PortType(2), 4u}, {engine::PortType(3), 8u}}) {
        SCOPED_TRACE(channels);
        auto atom = componenttest::make<HighCutAtom>(HighCutAtomClass::getInstance());
        auto p = madeFor<HighCutAtomProcessor>(atom.get(), engine::portList(type, MONO), engine::portList(type));
        AudioSource signal(BLOCK, channels), cutoff(BLOCK, 1);
        p->connectInport(0, signal.port());
        p->connectInport(1, cutoff.port());
        cutoff.setConstant(2000.0f);
        double const omega = 2.0 * M_PI * 2000.0 / 48000.0;
        // One reference state per channel, starting at silence and kept across the blocks just as
        // the processor must keep its own.
        std::vector<double> state(channels, 0.0);
        for (int b = 0; b < 4; ++b) {
            // The sine's amplitude grows with the channel number, so a processor that swapped or
            // mixed channels would miss the reference.
            std::vector<float> x(BLOCK * channels);
            for (unsigned i = 0; i < x.size(); ++i)
                x[i] = float(std::sin(0.37 * double(i + 1) + b) * (1.0 + double(i % channels)));
            signal.setSamples(x);
            p->process(&context);
            double const a = p->getCoefficient();
            engine::AudioBuffer const* o = audioOf(p.get());
            ASSERT_EQ(o->state, int32_t(channels));
            for (unsigned i = 0; i < BLOCK; ++i)
                for (unsigned c = 0; c < channels; ++c) {
                    // The reference takes its coefficient from the processor, so this loop checks
                    // only the recursion and the separation of the channels. The coefficient
                    // itself is judged by the gain below.
                    state[c] = (1.0 - a) * x[i * channels + c] + a * state[c];
                    ASSERT_NEAR(o->data()[i * channels + c], state[c], 1e-5);
                }
        }
        double const a = p->getCoefficient();
        // The size of (1 - a) / (1 - a e^(-jw)), the filter's response at the cutoff. The square
        // root of 0.5, about 0.707, is the gain at 3 dB down.
        double const gain = std::abs((1.0 - a) / (1.0 - a * std::exp(std::complex<double>(0.0, -omega))));
        EXPECT_NEAR(gain, std::sqrt(0.5), 1e-5);
    }
}

// The one-pole low-pass against scipy: the coefficient is the float of 2 - c - sqrt((2 - c)^2 - 1) with
// c = cos(float(2 pi f / fs)), and the output is lfilter([1 - a], [1, -a]) run on the same input in double
// precision, on every channel count the atom filters.
TEST_F(FilterAndBufferAtoms, TheHighCutIsScipysOnePoleFilter) {
    engine::test::TemporaryDirectory dir;
    ASSERT_TRUE(dir.valid());
    struct Case {
        engine::PortType type;
        unsigned channels;
        float hz;
    } const cases[] = {{MONO, 1, 40.0f},
                       {MONO, 1, 2000.0f},
                       {MONO, 1, 21000.0f},
                       {STEREO, 2, 800.0f},
                       {STEREO, 2, 12000.0f},
                       {engine::PortType(2), 4, 3000.0f},
                       {engine::PortType(3), 8, 5000.0f}};
    // 16 blocks of 64 are 1024 frames, long enough for a state lost between blocks to show, since
    // the reference filters the whole run in one go.
    constexpr int BLOCKS = 16;
    std::string list;
    std::vector<float> coefficients;
    for (size_t n = 0; n < std::size(cases); ++n) {
        Case const& c = cases[n];
        auto atom = componenttest::make<HighCutAtom>(HighCutAtomClass::getInstance());
        auto p = madeFor<HighCutAtomProcessor>(atom.get(), engine::portList(c.type, MONO), engine::portList(c.type));
        AudioSource signal(BLOCK, c.channels), cutoff(BLOCK, 1);
        p->connectInport(0, signal.port());
        p->connectInport(1, cutoff.port());
        cutoff.setConstant(c.hz);
        // Input and output of the whole run, interleaved by channel. The output is copied after
        // each block, because the processor's buffer is written again by the next one.
        std::vector<float> x, y;
        for (int b = 0; b < BLOCKS; ++b) {
            // Each channel's sine runs at its own multiple of the base step, which keeps the
            // channels distinguishable. The phase counts on from block to block without a jump.
            std::vector<float> block(BLOCK * c.channels);
            for (unsigned i = 0; i < block.size(); ++i)
                block[i] = float(std::sin(0.91 * double(b * int(block.size()) + int(i)) * double(1 + i % c.channels)));
            signal.setSamples(block);
            p->process(&context);
            float const* o = audioOf(p.get())->data();
            x.insert(x.end(), block.begin(), block.end());
            y.insert(y.end(), o, o + block.size());
        }
        coefficients.push_back(p->getCoefficient());
        writeRaw(dir.file("x" + std::to_string(n) + ".raw"), x);
        writeRaw(dir.file("y" + std::to_string(n) + ".raw"), y);
        // One line per case with the number, channels and cutoff, which the script splits again.
        // The number also names the raw files of the case.
        list += std::to_string(n) + " " + std::to_string(c.channels) + " " + std::to_string(c.hz) + "\n";
    }
    char script[1536];
    // The directory's path goes in at %s, and each doubled percent sign comes out single for
    // Python. The script rounds the angle and the coefficient to 32-bit floats where the atom
    // does, and prints the coefficient with nine significant digits, enough to get the same float
    // back.
    std::snprintf(script, sizeof script,
                  "import numpy as n, scipy.signal as s\n"
                  "d = '%s'\n"
                  "out = []\n"
                  "for line in open(d + '/cases.txt'):\n"
                  "    i, ch, f = line.split(); ch, f = int(ch), float(f)\n"
                  "    w = float(n.float32(1 / 48000.0 * 6.283185307179586 * f))\n"
                  "    c = n.cos(min(w, 6.283185307179586))\n"
                  "    a = float(n.float32(2 - c - n.sqrt((2 - c) ** 2 - 1)))\n"
                  "    x = n.fromfile(d + '/x' + i + '.raw', n.float32).astype(n.float64).reshape(-1, ch)\n"
                  "    y = n.fromfile(d + '/y' + i + '.raw', n.float32).reshape(-1, ch)\n"
                  "    err = n.max(n.abs(y - s.lfilter([1 - a], [1, -a], x, axis=0)))\n"
                  "    out.append('%%.9g %%.12g' %% (a, err))\n"
                  "open(d + '/err.txt', 'w').write(' '.join(out))\n",
                  dir.file(".").c_str());
    for (auto const& [name, text] : {std::pair{"cases.txt", list.c_str()}, {"check.py", script}}) {
        FILE* f = std::fopen(dir.file(name).c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fputs(text, f);
        std::fclose(f);
    }
    // The run must end with exit code 0 before its results are read, as a failed script may have
    // written none.
    ASSERT_EQ(engine::test::run(std::string(engine::test::debianPython()) + " " + dir.file("check.py")), 0)
        << "python3-scipy is needed";
    FILE* e = std::fopen(dir.file("err.txt").c_str(), "r");
    ASSERT_NE(e, nullptr);
    // The script wrote one pair per case in the order of the list, so the results are matched by
    // position alone. The starting values of a and err are chosen to fail the checks if nothing
    // could be read.
    for (size_t n = 0; n < std::size(cases); ++n) {
        float a = -1;
        double err = 1e9;
        EXPECT_EQ(std::fscanf(e, "%f %lf", &a, &err), 2);
        // Compared for equality, bit for bit in effect, while the filtered output is allowed a
        // small error from running in single precision.
        EXPECT_EQ(coefficients[n], a) << cases[n].hz;
        EXPECT_LT(err, 1e-6) << cases[n].channels << " channels, " << cases[n].hz << " Hz";
    }
    std::fclose(e);
}

TEST_F(FilterAndBufferAtoms, ThePoleCountChangesNothing) {
    // Index 0 is for one pole and index 1 for four, chosen by the comparison with 4 below.
    std::vector<float> outputs[2];
    for (int poles : {1, 4}) {
        auto atom = componenttest::make<HighCutAtom>(HighCutAtomClass::getInstance());
        auto p = madeFor<HighCutAtomProcessor>(atom.get(), engine::portList(MONO, MONO), engine::portList(MONO));
        std::unique_ptr<engine::Arguments> count(engine::Arguments::createWithInt(poles));
        p->onMessage(0, count.get());
        EXPECT_EQ(p->getPoleCount(), poles);
        AudioSource signal(BLOCK, 1), cutoff(BLOCK, 1);
        p->connectInport(0, signal.port());
        p->connectInport(1, cutoff.port());
        cutoff.setConstant(500.0f);
        signal.setConstant(1.0f);
        p->process(&context);
        // Copied out because the buffer belongs to a processor that goes at the end of this round.
        outputs[poles == 4].assign(audioOf(p.get())->data(), audioOf(p.get())->data() + BLOCK);
    }
    EXPECT_EQ(outputs[0], outputs[1]);
}

// --- Conversions ---

TEST_F(FilterAndBufferAtoms, KeysBecomeFrequenciesAndAConstantStaysCompressed) {
    auto atom = componenttest::make<mvr::common_atoms::KeyToFrequencyAtom>(KeyToFrequencyAtomClass::getInstance());
    auto p = madeFor<KeyToFrequencyProcessor>(atom.get(), engine::portList(MONO), engine::portList(MONO));
    AudioSource keys(BLOCK, 1);
    p->connectInport(0, keys.port());
    std::vector<float> ramp(BLOCK, 0.0f);
    // Key 69 is 440 Hz and each 12 keys double the frequency: 81 gives 880 and 57 gives 220. The
    // other samples of the block stay at key 0 and are not checked.
    float const key[] = {69, 81, 57};
    double const hz[] = {440, 880, 220};
    for (int k = 0; k < 3; ++k)
        ramp[unsigned(k)] = key[k];
    keys.setSamples(ramp);
    p->process(&context);
    engine::AudioBuffer const* o = audioOf(p.get());
    EXPECT_FALSE(o->isCompressed());
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(o->data()[k], hz[k], 1.5e-4 * hz[k]);
    keys.setConstant(81.0f);
    p->process(&context);
    // The buffer pointer from the first block is used again, as the processor writes into the same
    // one. It must have changed from a full to a compressed buffer.
    EXPECT_TRUE(o->isCompressed());
    EXPECT_NEAR(o->data()[0], 880.0, 880 * 1.5e-4);
}

class IntToAudio : public FilterAndBufferAtoms {
protected:
    // Makes a processor with multiplier 1 and offset 0, so that outputs equal the integers sent
    // in, and connects it to the fixture's event source, which outlives it.
    std::unique_ptr<IntToAudioAtomProcessor> made(bool smoothing) {
        auto atom = componenttest::make<IntToAudioAtom>(IntToAudioAtomClass::getInstance());
        change([&] {
            atom->doSetMultiplier(1.0);
            atom->doSetOffset(0.0);
            atom->doSetSmoothing(smoothing);
        });
        // Port type 24 is the one the integer event source is made with, so the input and the
        // source must agree on it; the output is mono audio.
        auto p = madeFor<IntToAudioAtomProcessor>(atom.get(), engine::portList(24), engine::portList(MONO));
        p->connectInport(0, values.port());
        p->configureProcessFunc();
        return p;
    }
    // One block, with a new value when given.
    engine::AudioBuffer const* block(IntToAudioAtomProcessor& p, std::optional<int32_t> value) {
        // The source moves on to the new block before the event is added, so the value falls on
        // this block's sample 0. Without a value the block runs with no new event.
        values.nextChunk();
        if (value)
            values.add(engine::IntEvent{0, *value});
        p.process(&context);
        return audioOf(&p);
    }
    EventSource<engine::IntEvent> values{24};
};

// The first value has nothing to glide from and gives a constant block at once. The step from 0 to
// 5 must then end its first block strictly between the two.
TEST_F(IntToAudio, TheFirstValueJumpsAndLaterOnesGlideToTheExactTarget) {
    auto p = made(true);
    engine::AudioBuffer const* o = block(*p, 0);
    EXPECT_TRUE(o->isCompressed());
    EXPECT_EQ(o->data()[0], 0.0f);
    o = block(*p, 5);
    EXPECT_FALSE(o->isCompressed());
    EXPECT_GT(o->data()[BLOCK - 1], 0.0f);
    EXPECT_LT(o->data()[BLOCK - 1], 5.0f);
    int blocks = 0;
    // The limit of 2000 blocks, 128000 samples, ends the loop if the glide never settles, and the
    // check after it then fails.
    while (!o->isCompressed() && blocks < 2000) {
        // Copied as a value before the next block, which overwrites the buffer that o points to.
        float const last = o->data()[BLOCK - 1];
        o = block(*p, std::nullopt);
        ++blocks;
        // The block that reaches the target is compressed and has only one value, so the rising
        // order is checked on full blocks only.
        if (!o->isCompressed()) {
            EXPECT_GE(o->data()[BLOCK - 1], last);
        }
    }
    EXPECT_TRUE(o->isCompressed());
    EXPECT_EQ(o->data()[0], 5.0f);
}

TEST_F(IntToAudio, WithoutSmoothingItJumpsAndAnOffsetWaitsForTheNextValue) {
    auto p = made(false);
    // Uses up the first value, which would jump even with smoothing, so that the step to 7 is a
    // real test of its absence.
    block(*p, 2);
    engine::AudioBuffer const* o = block(*p, 7);
    EXPECT_TRUE(o->isCompressed());
    EXPECT_EQ(o->data()[0], 7.0f);
    std::unique_ptr<engine::Arguments> offset(engine::Arguments::createWithDouble(0.5));
    // The offset is only stored here. With no new event the output stays at 7, and the next value,
    // 3, is the first to take it: 3 x 1 + 0.5 = 3.5.
    p->onMessage(IntToAudioAtomProcessor::MESSAGE_SET_OFFSET, offset.get());
    o = block(*p, std::nullopt);
    EXPECT_EQ(o->data()[0], 7.0f);
    o = block(*p, 3);
    EXPECT_EQ(o->data()[0], 3.5f);
}

} // namespace
