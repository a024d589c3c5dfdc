// The sub-band worker and its envelope-following reader: band split and lengths, solo and amplifier
// settings, transient restarts, zero-crossing jumps, the least-cost search and the warp-mode table.
#include "src/main/model-cpp/engine_configuration/DrevanoEngineSettings.h"
#include "stretch/BackgroundProcessingTimeStretchEngine.h"
#include "stretch/MK2TimeStretchWorker.h"
#include "stretch/TimeStretchWriter.h"
#include "stretch/test/StretchTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <typeinfo>

using namespace mvr::core;
using namespace stretchtest;

namespace {

using Mono = MK2TimeStretchWorker<24, 1>;
using Stereo = MK2TimeStretchWorker<24, 2>;
using PT = PreserveTransientsModeEnum;
using GS = WarpGrainSizeEnum;
// SampleTime counts source frames in 32.32 fixed point here: QUARTER is one whole frame, since the
// tests form positions as frame * QUARTER and recover the frame with >> 32. HALF as a rate
// therefore moves the timeline half a source frame per output frame.
constexpr engine::SampleTime HALF = QUARTER / 2;

// Puts the process-wide UHD switches back when the scope ends, also when an ASSERT leaves the test
// early, so the next test starts from no solo band (-1) and the other values below. Declare it
// before the first store.
struct Settings {
    ~Settings() {
        UHD_SOLO_BAND.store(-1);
        UHD_ENABLE_AMPLIFIER.store(true);
        UHD_FILTER_LEN.store(1.0);
        UHD_FADE_TIME.store(50);
    }
};

// Noise with a little structure, the same for every reader made from it.
float noise(int64_t f, int c) {
    // A hash of frame and channel instead of a generator with state: a frame has the same value in
    // whatever order or however often it is read. The low 16 bits give -0.5 to just under 0.5, and
    // the sine adds up to 0.3, so the signal stays within 0.8.
    uint32_t x = uint32_t(f * 2654435761u) ^ uint32_t(c * 40503u);
    x ^= x >> 13;
    x *= 0x5bd1e995u;
    x ^= x >> 15;
    return (float(x & 0xFFFF) / 32768.0f - 1.0f) * 0.5f + 0.3f * float(std::sin(double(f) * 0.05));
}

// Drives the worker block by block and collects the left channel. The worker keeps its positions
// between calls, so a second call continues where the first stopped; the tests use this to step a
// single frame at a time.
template <typename W>
std::vector<float> render(W& worker, TimeStretchReader& reader, unsigned frames, engine::SampleTime rate, float pitch,
                          unsigned block = 1024) {
    // Room for 2048 stereo frames, which is the upper limit for `block`.
    std::vector<float> ring(2 * 2048, 0.0f);
    engine::IncQNInterpolator gain, level, pan;
    gain.set(1, 0);
    level.set(1, 0);
    std::vector<float> left;
    for (unsigned done = 0; done < frames;) {
        unsigned const n = std::min(block, frames - done);
        // A new writer per block starts at frame 0 again, so the block's output is always read
        // from the front of the ring.
        TimeStretchWriter writer(ring.data(), int(ring.size()), 0, 0, gain, level, pan);
        worker.process(reader, writer, n, rate, pitch, 0.0f, 0);
        for (unsigned i = 0; i < n; ++i)
            left.push_back(ring[2 * i]);
        done += n;
    }
    return left;
}

struct TransientReader : ScriptedReader {
    explicit TransientReader(std::vector<int64_t> frames) : ScriptedReader(noise), transients(std::move(frames)) {}
    // Returns the first listed transient strictly after the threshold, so the list must be in
    // ascending order; a transient exactly at the threshold counts as passed. INT64_MAX means
    // there is none left.
    int64_t getNextTransient(int64_t, int64_t threshold, int) override {
        for (int64_t f : transients)
            if (f * QUARTER > threshold)
                return f * QUARTER;
        return INT64_MAX;
    }
    std::vector<int64_t> transients;
};

TEST(MK2StretchWorker, DriftLimitsByBand) {
    std::array<double, 24> const expected = {50, 40, 30, 20, 15, 10, 10, 10, 10, 10, 10, 10,
                                             5,  5,  5,  5,  5,  5,  5,  5,  5,  5,  5,  5};
    EXPECT_EQ(expected, Mono::getTimes());
}

TEST(MK2StretchWorker, EnvelopeAndCrossfadeLengthsFollowTheBandsAndAreClampedToTheLines) {
    Settings restore;
    struct Case {
        int rate;
        PT mode;
        double filterLength;
        int band;
        int length, crossfade;
    } const cases[] = {
        {48000, PT::OFF, 1.0, 0, 800, 800},     // 100 Hz: 48000 / 60
        {48000, PT::OFF, 1.0, 23, 480, 50},     // 20 kHz: the 10 ms minimum, the fade time
        {48000, PT::HARD, 1.0, 23, 240, 50},    // hard transients: 5 ms
        {44100, PT::OFF, 2.0, 4, 441, 167},     // 510 Hz: 2 x ceil(44100 / 265) = 334, below 441
        {44100, PT::OFF, 2.0, 0, 1470, 735},    // 100 Hz: 2 x ceil(44100 / 60)
        {96000, PT::OFF, 30.0, 0, 16384, 1600}, // would be 48000: the averaging lines hold 16384
    };
    // The filter length scales only the envelope: at 96 kHz and 30.0 the envelope would be 30 x
    // 1600 and is clamped, while the crossfade stays at 96000 / 60 = 1600.
    for (Case const& c : cases) {
        UHD_FILTER_LEN.store(c.filterLength);
        Mono worker(1, c.rate, 48000, c.mode, GS::NORMAL);
        EXPECT_EQ(c.length, worker.envelopeLength(c.band)) << c.rate << " " << c.band;
        EXPECT_EQ(c.crossfade, worker.crossfadeLength(c.band)) << c.rate << " " << c.band;
    }
}

TEST(MK2StretchWorker, TheBandsSumToTheSourceWithTheFilterDelayCompensated) {
    ScriptedReader reader(noise);
    SubbandEnvelopeFollowingTimeStretchReader<24, 2> bands(48000.0f);
    // One length for all bands, so that the 480 frames of lateness in the flattened check below
    // hold for each of them.
    for (int b = 0; b < 24; ++b)
        bands.setEnvelopeLength(b, 480);
    for (int i = 0; i < 3; ++i)
        bands.fillUntil(reader);
    EXPECT_EQ(3 * 4096, bands.getFilteredCount());
    double worst = 0;
    // Starts at frame 0: a delay left uncompensated would show as an offset from the source at
    // once.
    for (int64_t t = 0; t < 3 * 4096; ++t)
        for (int c = 0; c < 2; ++c) {
            double sum = 0;
            for (int b = 0; b < 24; ++b)
                sum += bands.band(c, b, t);
            worst = std::max(worst, std::abs(sum - noise(t, c)));
        }
    EXPECT_LT(worst, 1e-4);
    // Flattened: band over its envelope plus 0.01, L frames late; the crossing signal sums the channels.
    int64_t const t = 5000;
    for (int b : {0, 11, 23}) {
        float const expected = bands.band(0, b, t) / (bands.envelope(0, b, t + 480) + 0.01f);
        EXPECT_NEAR(expected, bands.flattened(0, b, t), 1e-5 * std::max(1.0f, std::abs(expected)));
        EXPECT_EQ(bands.flattened(0, b, t) + bands.flattened(1, b, t), bands.crossingSignal(b, t));
    }
}

TEST(MK2StretchWorker, TheSoloBandAndTheAmplifierSwitchChooseWhatIsHeard) {
    Settings restore;
    struct Case {
        int solo;
        bool amplifier;
    } const cases[] = {{-1, false}, {0, false}, {12, false}, {23, false}, {5, true}};
    for (Case const& c : cases) {
        UHD_SOLO_BAND.store(c.solo);
        UHD_ENABLE_AMPLIFIER.store(c.amplifier);
        ScriptedReader reader(noise);
        Mono worker(1, 48000, 48000, PT::OFF, GS::NORMAL);
        // a = s: no band drifts, each voice reads its band at the timeline.
        std::vector<float> out = render(worker, reader, 3000, QUARTER, 1.0f);
        auto& bands = worker.getReader();
        for (int64_t i : {100, 1500, 2999}) {
            double expected = 0;
            for (int b = 0; b < 24; ++b) {
                if (c.solo != -1 && b != c.solo)
                    continue;
                double v = bands.flattened(0, b, i);
                // Flattening divided the band by its envelope plus 0.01; multiplying by the same
                // term gives the band its own level back. Without the amplifier the flattened band
                // is heard as it is.
                if (c.amplifier)
                    v *= bands.envelope(0, b, i + worker.envelopeLength(b)) + 0.01;
                expected += v;
            }
            EXPECT_NEAR(expected, out[size_t(i)], 1e-4) << c.solo << " " << i;
        }
        // A counter of 0 shows that no crossfade is running, as expected when voice and timeline
        // advance at the same rate.
        for (int b = 0; b < 24; ++b)
            EXPECT_EQ(0, worker.getFadeCounter(b));
    }
}

TEST(MK2StretchWorker, ATransientRestartsEveryBandWithATenMillisecondCrossfade) {
    TransientReader reader({5000});
    Stereo worker(2, 48000, 48000, PT::SOFT, GS::NORMAL);
    // s = 1: the transient is due once the timeline is 480 frames before it, at output frame 4520.
    render(worker, reader, 4520, QUARTER, 0.8f);
    // No band may have restarted yet: the 4520 frames so far are output frames 0 to 4519, one
    // short of the due frame.
    for (int b = 0; b < 24; ++b)
        EXPECT_NE(480, worker.getFadeTotal(b));
    render(worker, reader, 1, QUARTER, 0.8f);
    // The source step per output frame. It goes through 0.8f because the worker gets the pitch as
    // a float, and the double 0.8 would give a slightly different position.
    engine::SampleTime const d = engine::SampleTime(double(0.8f) * TWO_POW_32);
    for (int b = 0; b < 24; ++b) {
        EXPECT_EQ(480, worker.getFadeTotal(b)) << b;
        EXPECT_EQ(480, worker.getFadeCounter(b)) << b;
        // The new voice starts 480 steps before the transient, at about 5000 - 480 x 0.8 = 4616,
        // so it arrives at frame 5000 just as the crossfade ends.
        EXPECT_EQ(5000 * QUARTER - 480 * d, worker.getCurrentPosition(b)) << b;
    }
}

TEST(MK2StretchWorker, WithoutTransientsABandJumpsOnlyAtAnUpwardZeroCrossingPastItsDriftLimit) {
    TransientReader reader({5000}); // ignored: preserve transients is off
    Mono worker(1, 48000, 48000, PT::OFF, GS::SMALL);
    std::array<double, 24> const times = Mono::getTimes();
    auto& bands = worker.getReader();
    int jumps = 0;
    // One frame at a time, so that each jump can be compared with the positions right before it.
    // The voices advance a whole frame and the timeline half a frame, so a band's drift grows by
    // half a frame per output frame.
    for (int frame = 0; frame < 6000; ++frame) {
        engine::SampleTime before[24];
        for (int b = 0; b < 24; ++b)
            before[b] = worker.getCurrentPosition(b);
        engine::SampleTime const timeline = worker.getTimelinePosition();
        render(worker, reader, 1, HALF, 1.0f);
        for (int b = 0; b < 24; ++b) {
            // A counter still at its full length marks a fade that has just begun; a total of 0
            // marks a band that has not faded yet.
            if (worker.getFadeCounter(b) != worker.crossfadeLength(b) || worker.getFadeTotal(b) == 0)
                continue;
            // After a jump the old voice holds the position the band would have reached without
            // it, one frame on from the snapshot.
            if (worker.getOldPosition(b) != before[b] + QUARTER)
                continue; // still the fade that began earlier
            ++jumps;
            engine::SampleTime const drift = before[b] + QUARTER - timeline;
            // The small grain size widens the limits by half, up to 70 ms: band 0 gets 70 instead
            // of 75, band 1 gets 60. At 48 frames per ms, band 0 may drift 3360 frames; the 1.0
            // taken off below allows for one frame of rounding.
            double const limitMs = std::min(times[size_t(b)] * 1.5, 70.0);
            EXPECT_GT(double(drift) / TWO_POW_32, limitMs * 48.0 - 1.0) << b;
            // The crossing is looked for at the middle of the crossfade, not at its start: the
            // signal is negative one frame before m and positive at m.
            int64_t const m = ((before[b] + QUARTER) >> 32) + worker.crossfadeLength(b) / 2;
            EXPECT_LT(bands.crossingSignal(b, m - 1), 0.0f) << b;
            EXPECT_GT(bands.crossingSignal(b, m), 0.0f) << b;
        }
    }
    // Guards against a loop that checked nothing. The jumps come mostly from the upper bands: a 5
    // ms band has a limit of 7.5 ms, or 360 frames, reached after about 720 output frames, whereas
    // band 0 would need about 6720.
    EXPECT_GT(jumps, 24);
}

TEST(MK2StretchWorker, TheSearchTakesTheLeastCostAndTheEarliestOfEqualCosts) {
    // Silence: every candidate costs only its distance; 1000.5 lies between two equally near frames.
    ScriptedReader silent([](int64_t, int) { return 0.0f; });
    Mono quiet(1, 48000, 48000, PT::OFF, GS::NORMAL);
    // Frames 1000 and 1001 are both half a frame away, so the tie goes to the earlier one.
    EXPECT_EQ(1000 * QUARTER, quiet.findBestOffset(silent, 3, 500 * QUARTER, 1000 * QUARTER + HALF, 5));
    EXPECT_EQ(1003 * QUARTER, quiet.findBestOffset(silent, 3, 500 * QUARTER, 1003 * QUARTER, 5));
    // On sound the match of the old voice's own frames wins over a nearer candidate.
    ScriptedReader sound(noise);
    Mono worker(1, 48000, 48000, PT::OFF, GS::NORMAL);
    // The old voice is at 3010 and the target is 3000. Frame 3010 lies within the search range of
    // 20 and matches the old voice exactly, which outweighs its distance of 10.
    EXPECT_EQ(3010 * QUARTER, worker.findBestOffset(sound, 12, 3010 * QUARTER, 3000 * QUARTER, 20));
}

TEST(MK2StretchWorker, TheWarpModeTableTakesTheStereoWorkerOnlyForTwoChannels) {
    struct Case {
        int channels;
        bool stereo;
    } const cases[] = {{1, false}, {2, true}, {4, false}};
    for (Case const& c : cases) {
        auto worker =
            BackgroundProcessingTimeStretchEngine::createWorker(4, c.channels, 48000, 48000, 0, 0, 1, 0, false, 128);
        // Has to end the test on null, since the typeid checks dereference the worker to get its
        // dynamic type.
        ASSERT_NE(nullptr, worker);
        if (c.stereo)
            EXPECT_EQ(typeid(Stereo), typeid(*worker)) << c.channels;
        else
            EXPECT_EQ(typeid(Mono), typeid(*worker)) << c.channels;
    }
}

TEST(MK2StretchWorker, AResetRebuildsTheBandsFromTheNewStart) {
    ScriptedReader reader(noise);
    Mono worker(1, 48000, 48000, PT::OFF, GS::NORMAL);
    render(worker, reader, 2000, HALF, 1.0f);
    // Shows that the bands had been filled, without which the zeros after the reset would prove
    // nothing.
    EXPECT_GT(worker.getReader().getFilteredCount(), 0);
    worker.reset();
    EXPECT_EQ(0, worker.getReader().getFilteredCount());
    EXPECT_EQ(0, worker.getTimelinePosition());
    for (int b = 0; b < 24; ++b) {
        EXPECT_EQ(0, worker.getCurrentPosition(b));
        EXPECT_EQ(0, worker.getFadeCounter(b));
    }
}

} // namespace
