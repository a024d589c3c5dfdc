// The élastique modes through the real voice (the background stretch engine rendering offline, WAVE files
// read through the media manager, the kit layer over Rubber Band): on the warp after a change of rate,
// and a voice recorded at any common rate keeps its formants and its pitch.
#include "stretch/BackgroundProcessingTimeStretchEngine.h"
#include "stretch/ElastiqueInstanceCache.h"
#include "stretch/test/StretchTestSupport.h"
#include "stretch/test/VoiceSpectrum.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

using namespace mvr::core;
using namespace stretchtest;
using base::core::SmartPtr;

namespace {

constexpr double ENGINE_RATE = 48000.0;
// The clock's beat step: one quarter note per 64 frames, so a warp of 64 / 48000 source seconds per quarter
// note plays a sample at its own speed, whatever its rate.
constexpr double OWN_SPEED = 64.0 / ENGINE_RATE;

WarpModeEnum const ELASTIQUE_MODES[] = {WarpModeEnum::ELASTIQUE_PRO, WarpModeEnum::ELASTIQUE,
                                        WarpModeEnum::ELASTIQUE_ECO, WarpModeEnum::ELASTIQUE_SOLO};

// A warp change: from output frame `at` on, `secondsPerBeat` source seconds per quarter note, the source
// then being at `sourceSeconds`.
struct WarpChange {
    int at;
    double sourceSeconds, secondsPerBeat;
};

// Plays `frames` frames (left channel) of a file through one voice, 64 frames a block, offline, with the
// warp changes applied at the start of their blocks.
// `stepAt` gives the beat step per frame of the block from a frame (the tempo), one quarter note per 64 frames
// when there is none.
std::vector<float> play(std::string const& path, WarpModeEnum mode, std::vector<WarpChange> const& warps, int frames,
                        float formant = 0.0f, std::function<int64_t(int)> const& stepAt = nullptr) {
    OpenedStream stream(path);
    SmartPtr<BackgroundProcessingTimeStretchEngine> voice(new BackgroundProcessingTimeStretchEngine);
    voice->setWarpMode(mode, WarpGrainSizeEnum(1));
    voice->setOnsetSettings(nullptr, PreserveTransientsModeEnum(0), TransientRateEnum(0), false);
    voice->start(stream.get(), false, false, 0, 600.0f, 0.0f);
    voice->setGainExpression(1, 0);
    voice->setLevelExpression(1, 0);
    voice->setPanExpression(0, 0);
    voice->setFormantExpression(formant, 0);
    Clock clock(64, QUARTER / 64);
    std::vector<float> block(128), left;
    size_t next = 0;
    for (int at = 0; at < frames; at += 64) {
        if (stepAt) {
            clock.step = stepAt(at);
            clock.at(clock.beats.front());
        }
        while (next < warps.size() && warps[next].at <= at) {
            voice->setWarpMarker(warps[next].sourceSeconds, warps[next].secondsPerBeat);
            ++next;
        }
        std::fill(block.begin(), block.end(), 0.0f);
        voice->process(&clock.context, block.data(), 0, 64, false);
        for (int i = 0; i < 64; ++i)
            left.push_back(block[size_t(2 * i)]);
        clock.next();
    }
    voice->shutdown();
    return left;
}

// ---- on the warp after a change of rate ----

// A 1 kHz tone burst of 10 ms (Hann) centred on every half second of source from 0.25 s.
float markAt(int64_t frame, int) {
    double const t = double(frame) / ENGINE_RATE;
    double const k = std::floor(t / 0.5);
    double const p = t - (k * 0.5 + 0.25) + 0.005;
    if (p < 0 || p >= 0.01)
        return 0.0f;
    return float(0.8 * (0.5 - 0.5 * std::cos(2.0 * M_PI * p / 0.01)) * std::sin(2.0 * M_PI * 1000.0 * p));
}

// The energy centre of the burst heard near output frame `near`.
double heardNear(std::vector<float> const& out, double near) {
    double sum = 0, moment = 0;
    for (auto i = size_t(std::max(0.0, near - 4000)); i < std::min(out.size(), size_t(near + 4000)); ++i) {
        double const e = double(out[i]) * double(out[i]);
        sum += e;
        moment += e * double(i);
    }
    return sum > 0 ? moment / sum : -1e9;
}

// A clip that plays at one speed and, from 1 s of output, at another, as a warp marker changes it: every
// mark sounds within 15 ms of where the warp puts it, after the change as before it. (Counting the kit's
// output at the ratio in force when it is handed out left the marks 45 to 70 ms early after a change
// from the own speed to half speed, until the next change.)
TEST(ElastiqueVoice, AfterAChangeOfRateEveryMarkSoundsWithinFifteenMillisecondsOfItsWarp) {
    EngineFixture fixture;
    ElastiqueInstanceCache cache;
    engine::test::TemporaryDirectory dir;
    std::string const path = dir.file("marks.wav");
    writeWave(path, int64_t(ENGINE_RATE * 6), 1, int(ENGINE_RATE), markAt);
    struct Speeds {
        double before, after; // source seconds per output second
    } const speeds[] = {{1.0, 0.5}, {0.5, 1.5}};
    for (Speeds const& s : speeds) {
        int const change = int(ENGINE_RATE);
        double const sourceAtChange = s.before; // seconds
        int const frames = change + int(ENGINE_RATE * std::min(3.0, (4.5 - sourceAtChange) / s.after));
        for (WarpModeEnum mode : ELASTIQUE_MODES) {
            std::vector<float> const out = play(
                path, mode, {{0, 0.0, OWN_SPEED * s.before}, {change, sourceAtChange, OWN_SPEED * s.after}}, frames);
            int checked = 0;
            for (double mark = 0.25; mark < 5.0; mark += 0.5) {
                double const expected = mark < sourceAtChange
                                            ? mark / s.before * ENGINE_RATE
                                            : change + (mark - sourceAtChange) / s.after * ENGINE_RATE;
                if (expected + 4000 > double(out.size()))
                    break;
                double const heard = heardNear(out, expected);
                EXPECT_NEAR(expected, heard, 0.015 * ENGINE_RATE)
                    << int(mode) << ": " << s.before << " then " << s.after << ", mark at " << mark << " s";
                ++checked;
            }
            EXPECT_GE(checked, 5) << int(mode);
        }
    }
}

// A clip at its own speed while the tempo under it falls by 40 % over a second from 1 s of output and
// stays there: every mark sounds within 15 ms of where the tempo puts it.
TEST(ElastiqueVoice, WhileTheTempoChangesUnderAClipEveryMarkSoundsWithinFifteenMillisecondsOfItsPlace) {
    EngineFixture fixture;
    ElastiqueInstanceCache cache;
    engine::test::TemporaryDirectory dir;
    std::string const path = dir.file("marks.wav");
    writeWave(path, int64_t(ENGINE_RATE * 6), 1, int(ENGINE_RATE), markAt);
    auto const stepAt = [](int at) {
        double const t = std::clamp((double(at) / ENGINE_RATE - 1.0), 0.0, 1.0);
        return int64_t(double(QUARTER / 64) * (1.0 - 0.4 * t));
    };
    int const frames = int(ENGINE_RATE * 4.5);
    // Where each block starts in the source: the voice's rate is its beat step times the warp.
    std::vector<double> sourceAt{0.0};
    for (int at = 0; at < frames; at += 64)
        sourceAt.push_back(sourceAt.back() + 64.0 * double(stepAt(at)) / double(QUARTER / 64));
    for (WarpModeEnum mode : ELASTIQUE_MODES) {
        std::vector<float> const out = play(path, mode, {{0, 0.0, OWN_SPEED}}, frames, 0.0f, stepAt);
        int checked = 0;
        for (double mark = 0.25; mark * ENGINE_RATE < sourceAt.back() - 8000; mark += 0.5) {
            double const frame = mark * ENGINE_RATE;
            size_t b = 1;
            while (sourceAt[b] < frame)
                ++b;
            double const expected =
                64.0 * double(b - 1) + 64.0 * (frame - sourceAt[b - 1]) / (sourceAt[b] - sourceAt[b - 1]);
            EXPECT_NEAR(expected, heardNear(out, expected), 0.015 * ENGINE_RATE)
                << int(mode) << ", mark at " << mark << " s";
            ++checked;
        }
        EXPECT_GE(checked, 5) << int(mode);
    }
}

// ---- formants at any rate ----

using voicespectrum::Spectrum;
using voicespectrum::Voice;

// Pitch, spectral centroid and envelope peak of the output from 1 s to 3 s, in the engine's rate.
Spectrum spectrumOf(std::vector<float> const& out) {
    return voicespectrum::spectrumOf(out, ENGINE_RATE, size_t(ENGINE_RATE), size_t(2 * ENGINE_RATE));
}

// The voice recorded at 44.1, 48 and 96 kHz, played at its own speed in a 48 kHz engine in each élastique
// mode with no transposition and no formant shift: its formants where the 48 kHz copy puts them and its
// pitch within 1 % (the centroid within 2 %, the envelope's peak on the same harmonic or the next); a
// formant shift of +12 semitones on the 44.1 kHz copy moves the peak an octave up. (The
// rate ratio taken for a pitch shift whose formants are kept put them 8 % high at 44.1 kHz and 40 % low
// at 96 kHz.)
TEST(ElastiqueVoice, AVoiceRecordedAtAnyRateKeepsItsFormantsAndItsPitch) {
    EngineFixture fixture;
    ElastiqueInstanceCache cache;
    engine::test::TemporaryDirectory dir;
    std::string paths[3];
    int const rates[] = {48000, 44100, 96000};
    for (int i = 0; i < 3; ++i) {
        paths[i] = dir.file("voice" + std::to_string(rates[i]) + ".wav");
        writeWave(paths[i], int64_t(rates[i]) * 4, 1, rates[i], Voice{double(rates[i])});
    }
    int const frames = int(ENGINE_RATE * 3);
    for (WarpModeEnum mode : ELASTIQUE_MODES) {
        Spectrum const reference = spectrumOf(play(paths[0], mode, {{0, 0.0, OWN_SPEED}}, frames));
        EXPECT_NEAR(100.0, reference.pitch, 1.0) << int(mode);
        for (int i = 1; i < 3; ++i) {
            Spectrum const s = spectrumOf(play(paths[i], mode, {{0, 0.0, OWN_SPEED}}, frames));
            EXPECT_NEAR(100.0, s.pitch, 1.0) << int(mode) << " at " << rates[i];
            EXPECT_NEAR(reference.centroid, s.centroid, 0.02 * reference.centroid) << int(mode) << " at " << rates[i];
            EXPECT_NEAR(reference.peak, s.peak, 101.0) << int(mode) << " at " << rates[i];
        }
        Spectrum const shifted = spectrumOf(play(paths[1], mode, {{0, 0.0, OWN_SPEED}}, frames, 12.0f));
        EXPECT_NEAR(100.0, shifted.pitch, 1.0) << int(mode);
        EXPECT_NEAR(2.0 * reference.peak, shifted.peak, 0.1 * 2.0 * reference.peak) << int(mode);
        EXPECT_GT(shifted.centroid, 1.5 * reference.centroid) << int(mode);
    }
}

} // namespace
