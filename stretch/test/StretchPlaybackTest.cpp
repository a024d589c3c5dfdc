// Audio clips played through the real players on sox-made files: raw playback at the engine's rate is
// sample-exact and repitching moves the pitch with the rate (python3 and numpy compare), a raw note played
// by the note-lane chain comes out from its note-on's frame with its stop fade, and a track node gives
// every sequencer of its chain two players.
#include "model-gen/mavro_core/AudioNoteClipContentTimelineClass.h"
#include "model-gen/mavro_core/MavroDocumentClass.h"
#include "model-gen/mavro_core/MediaManagerBase.h"
#include "model-gen/mavro_core/MediaManagerClass.h"
#include "model-gen/test/ComponentTestSupport.h"
#include "model-gen/test/MediaTestSupport.h"
#include "model-gen/test/SequencerTestSupport.h"
#include "model-gen/test/TimelineTestSupport.h"
#include "src/main/cpp/dsp/AudioBuffer.h"
#include "src/main/cpp/port/AudioOutport.h"
#include "src/main/model-cpp/document/MavroDocument.h"
#include "src/main/model-cpp/sequencer/NoteLaneSequencerChain.h"
#include "src/main/model-cpp/timeline/AudioNoteClipContentTimeline.h"
#include "src/main/model-cpp/timeline/AudioNoteClipEventNode.h"
#include "src/main/model-cpp/timeline/NoteClipContentTimelineNode.h"
#include "src/main/model-cpp/timeline/PlaybackEventList.h"
#include "stretch/BackgroundProcessingTimeStretchEngine.h"
#include "stretch/ElastiqueInstanceCache.h"
#include "stretch/TimeStretchAudioPlayerProcessor.h"
#include "stretch/test/StretchTestSupport.h"
#include "stretch/test/ToneChanges.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

using namespace stretchtest;
using base::core::SmartPtr;
using engine::test::run;

namespace {

// A stereo sine of `seconds` at 48 kHz, `left` Hz on the left and `right` Hz on the right, in 32-bit
// float, made by sox; false when sox failed.
bool soxSine(std::string const& path, double seconds, int left, int right) {
    return run("sox -n -r 48000 -c 2 -e floating-point -b 32 '" + path + "' synth " + std::to_string(seconds) +
               " sine " + std::to_string(left) + " sine " + std::to_string(right) + " gain -6") == 0;
}

// The interleaved frames of a WAVE file as sox reads them.
std::vector<float> framesOf(std::string const& path, std::string const& raw) {
    if (run("sox '" + path + "' -t f32 '" + raw + "'") != 0)
        return {};
    return engine::test::readRaw<float>(raw);
}

// Plays `frames` frames of a stream through one stretch engine offline, 64 frames a block, the beat time
// moving by beatStep per frame.
std::vector<float>
playThroughEngine(engine::SampleStream* stream, mvr::core::WarpModeEnum mode, double secondsPerBeat, int frames,
                  int64_t beatStep = QUARTER / 64,
                  mvr::core::PreserveTransientsModeEnum transients = mvr::core::PreserveTransientsModeEnum::OFF,
                  mvr::core::TransientRateEnum transientRate = mvr::core::TransientRateEnum::ONSETS) {
    SmartPtr<mvr::core::BackgroundProcessingTimeStretchEngine> voice(
        new mvr::core::BackgroundProcessingTimeStretchEngine);
    voice->setWarpMode(mode, mvr::core::WarpGrainSizeEnum(1));
    voice->setOnsetSettings(nullptr, transients, transientRate, false);
    voice->start(stream, false, false, 0, 60.0f, 0.0f);
    voice->setGainExpression(1, 0);
    voice->setLevelExpression(1, 0);
    voice->setPanExpression(0, 0);
    voice->setWarpMarker(0.0, secondsPerBeat);
    Clock clock(64, beatStep);
    std::vector<float> out(size_t(frames) * 2, 0.0f);
    for (int at = 0; at < frames; at += 64) {
        voice->process(&clock.context, out.data() + size_t(at) * 2, 0, 64, false);
        clock.next();
    }
    voice->shutdown();
    return out;
}

class RealFileTest : public ::testing::Test {
protected:
    EngineFixture fixture;
    engine::test::TemporaryDirectory dir;
};

TEST_F(RealFileTest, RawPlaybackAtTheEngineRateIsSampleExact) {
    settleReadUnderrunIndicator();
    std::string const wave = dir.file("sine.wav");
    ASSERT_TRUE(soxSine(wave, 1.0, 1000, 440));
    OpenedStream stream(wave);
    std::vector<float> const played = playThroughEngine(stream.get(), mvr::core::WarpModeEnum::RAW, 0.0, 24000);
    engine::test::writeRaw(dir.file("played.f32"), played);
    ASSERT_EQ(0, run("sox '" + wave + "' -t f32 '" + dir.file("source.f32") + "'"));
    std::string const script = dir.file("compare.py");
    std::ofstream(script) << "import numpy, sys\n"
                             "a = numpy.fromfile(sys.argv[1], dtype=numpy.float32)\n"
                             "b = numpy.fromfile(sys.argv[2], dtype=numpy.float32)[:a.size]\n"
                             "sys.exit(0 if a.size == 48000 and numpy.array_equal(a, b) else 1)\n";
    EXPECT_EQ(0, run(std::string(engine::test::debianPython()) + " '" + script + "' '" + dir.file("played.f32") +
                     "' '" + dir.file("source.f32") + "'"));
    EXPECT_FALSE(engine::MediaManager::statisticsIsReadUnderrun());
}

TEST_F(RealFileTest, RepitchingByOnePointTwoFiveMovesOneKilohertzToTwelveHundredFifty) {
    std::string const wave = dir.file("sine.wav");
    ASSERT_TRUE(soxSine(wave, 2.0, 1000, 1000));
    OpenedStream stream(wave);
    // 1/64 quarter per frame at 48 kHz: 1.25 / 750 seconds per quarter is a rate of 1.25.
    std::vector<float> played = playThroughEngine(stream.get(), mvr::core::WarpModeEnum::REPITCH, 1.25 / 750.0, 16384);
    std::vector<float> left(played.size() / 2);
    for (size_t i = 0; i < left.size(); ++i)
        left[i] = played[2 * i];
    left.erase(left.begin(), left.begin() + 8192); // past the interpolator's start
    engine::test::writeRaw(dir.file("left.f32"), left);
    std::string const script = dir.file("peak.py");
    std::ofstream(script) << "import numpy, sys\n"
                             "x = numpy.fromfile(sys.argv[1], dtype=numpy.float32)\n"
                             "spectrum = numpy.abs(numpy.fft.rfft(x * numpy.hanning(x.size)))\n"
                             "peak = numpy.argmax(spectrum) * 48000.0 / x.size\n"
                             "print(peak)\n"
                             "sys.exit(0 if abs(peak - 1250.0) <= 48000.0 / x.size else 1)\n";
    EXPECT_EQ(0, run(std::string(engine::test::debianPython()) + " '" + script + "' '" + dir.file("left.f32") + "'"));
}

// Noise bursts of 40 ms at 0.5, 1.0 and 1.5 s over a 440 Hz sine, two seconds of stereo at 48 kHz,
// stretched by 1.25 in the grain stretcher's two modes, transients hard from a quarter-note grid on which
// the bursts fall, and by the rubberband tool: both 2.5 s long, the bursts where 1.25 x their source times
// fall and where rubberband puts them, the sine's pitch kept (python3 and numpy measure).
TEST_F(RealFileTest, TheGrainStretcherStretchesByOnePointTwoFiveAsRubberbandDoes) {
    std::string const sine = dir.file("sine.wav"), burst = dir.file("burst.wav");
    std::string const fixtureFile = dir.file("fixture.wav"), peer = dir.file("peer.wav");
    std::string const format = " -r 48000 -c 2 -e floating-point -b 32 ";
    ASSERT_EQ(0, run("sox -n" + format + "'" + sine + "' synth 2.0 sine 440 gain -12"));
    ASSERT_EQ(0,
              run("sox -R -n" + format + "'" + burst + "' synth 0.04 whitenoise gain -6")); // the same noise every run
    std::string mix = "sox -m -v 1 '" + sine + "'";
    for (char const* at : {"0.5", "1.0", "1.5"}) {
        std::string const placed = dir.file(std::string("burst") + at + ".wav");
        ASSERT_EQ(0, run("sox '" + burst + "' '" + placed + "' pad " + at));
        mix += " -v 1 '" + placed + "'";
    }
    ASSERT_EQ(0, run(mix + " '" + fixtureFile + "'"));
    ASSERT_EQ(0, run("rubberband -t 1.25 '" + fixtureFile + "' '" + peer + "'")) << "Debian's rubberband-cli";
    ASSERT_EQ(0, run("sox '" + peer + "' -t f32 '" + dir.file("peer.f32") + "'"));
    std::string const script = dir.file("stretch.py");
    std::ofstream(script)
        << "import numpy, sys\n"
           "rate = 48000.0\n"
           "def measure(path, name):\n"
           "    x = numpy.fromfile(path, dtype=numpy.float32).reshape(-1, 2)[:, 0].astype(numpy.float64)\n"
           "    length = numpy.nonzero(numpy.abs(x) > 0.02)[0][-1] + 1\n"
           "    # the bursts: where the smoothed energy of the first difference (the sine all but gone) rises\n"
           "    e = numpy.convolve(numpy.diff(x) ** 2, numpy.ones(96) / 96.0, 'same')\n"
           "    onsets, i = [], 0\n"
           "    while True:\n"
           "        above = numpy.nonzero(e[i:] > 0.04)[0]\n"
           "        if above.size == 0:\n"
           "            break\n"
           "        onsets.append((i + above[0] - 48) / rate)\n"
           "        i += above[0] + int(0.2 * rate)\n"
           "    part = x[int(0.75 * rate):int(1.15 * rate)]\n"
           "    spectrum = numpy.abs(numpy.fft.rfft(part * numpy.hanning(part.size), 16 * part.size))\n"
           "    pitch = numpy.argmax(spectrum) * rate / (16 * part.size)\n"
           "    print(name, length, onsets, pitch)\n"
           "    return length, onsets, pitch\n"
           "want = [1.25 * t for t in (0.5, 1.0, 1.5)]\n"
           "ok = True\n"
           "peer = measure(sys.argv[1], 'rubberband')\n"
           "for path in sys.argv[2:]:\n"
           "    ours = measure(path, path)\n"
           "    for length, onsets, pitch in (peer, ours):\n"
           "        ok = ok and abs(length - 120000) <= 1024 and len(onsets) == 3\n"
           "        ok = ok and all(abs(o - w) <= 0.01 for o, w in zip(onsets, want))\n"
           "        ok = ok and abs(pitch - 440.0) <= 2.2\n"
           "    ok = ok and all(abs(a - b) <= 0.01 for a, b in zip(peer[1], ours[1]))\n"
           "sys.exit(0 if ok else 1)\n";
    std::string command =
        std::string(engine::test::debianPython()) + " '" + script + "' '" + dir.file("peer.f32") + "'";
    for (auto mode : {mvr::core::WarpModeEnum::STRETCH, mvr::core::WarpModeEnum::STRETCH_SUBBANDS}) {
        OpenedStream stream(fixtureFile);
        // A quarter note is 30000 output frames (0.625 s) and 0.5 s of source: a rate of 0.8.
        std::vector<float> const played =
            playThroughEngine(stream.get(), mode, 0.5, 130048, QUARTER / 30000,
                              mvr::core::PreserveTransientsModeEnum::HARD, mvr::core::TransientRateEnum::QUARTER);
        std::string const out = dir.file("ours" + std::to_string(int(mode)) + ".f32");
        engine::test::writeRaw(out, played);
        command += " '" + out + "'";
    }
    EXPECT_EQ(0, std::system(command.c_str()));
}

// The dominant frequency of channel 0 of interleaved stereo frames from its upward zero crossings, and
// its RMS, over frames from..to.
struct Tone {
    double hz = 0, rms = 0;
};
Tone toneOf(std::vector<float> const& stereo, size_t from, size_t to) {
    Tone t;
    double first = -1, last = -1, energy = 0;
    int crossings = 0;
    for (size_t i = from; i + 1 < to; ++i) {
        float const a = stereo[2 * i], b = stereo[2 * i + 2];
        energy += double(a) * a;
        if (a <= 0.0f && b > 0.0f) {
            double const at = double(i) + double(a) / double(a - b);
            if (first < 0)
                first = at;
            last = at;
            ++crossings;
        }
    }
    t.hz = crossings > 1 ? 48000.0 * (crossings - 1) / (last - first) : 0.0;
    t.rms = std::sqrt(energy / double(to - from));
    return t;
}

// Every other warp mode stretches a 440 Hz sine by 1.25 and keeps its pitch; the élastique modes through
// the kit layer, with a cache in place as the document makes it.
TEST_F(RealFileTest, TheOtherWarpModesStretchASineAndKeepItsPitch) {
    std::string const sine = dir.file("sine.wav");
    ASSERT_TRUE(soxSine(sine, 1.0, 440, 440));
    mvr::core::ElastiqueInstanceCache cache;
    struct Case {
        mvr::core::WarpModeEnum mode;
        int frames;
    } const cases[] = {
        {mvr::core::WarpModeEnum::CYCLIC, 16384},
        {mvr::core::WarpModeEnum::STRETCH_NEXT, 16384},
        {mvr::core::WarpModeEnum::SLICE, 16384},
        {mvr::core::WarpModeEnum::STRETCH_COMPLEX, 16384},
        {mvr::core::WarpModeEnum::STRETCH_SUBBANDS_24, 12288},
        {mvr::core::WarpModeEnum::ELASTIQUE_PRO, 16384},
        {mvr::core::WarpModeEnum::ELASTIQUE, 16384},
        {mvr::core::WarpModeEnum::ELASTIQUE_ECO, 16384},
        {mvr::core::WarpModeEnum::ELASTIQUE_SOLO, 16384},
    };
    for (Case const& c : cases) {
        OpenedStream stream(sine);
        std::vector<float> const played = playThroughEngine(stream.get(), c.mode, 0.5, c.frames, QUARTER / 30000);
        Tone const tone = toneOf(played, size_t(c.frames) / 2, size_t(c.frames));
        EXPECT_GT(tone.rms, 0.1) << int(c.mode);
        EXPECT_NEAR(440.0, tone.hz, 440.0 * 0.01) << int(c.mode);
    }
}

// A four-second sample at 44.1 kHz whose sine alternates between 440 and 660 Hz every half second of
// source (440 first), made by sox into `sample`; false when sox failed.
bool alternatingTones(engine::test::TemporaryDirectory& dir, std::string const& sample) {
    std::string const a = dir.file("a.wav"), b = dir.file("b.wav");
    std::string const format = " -r 44100 -c 2 -e floating-point -b 32 ";
    std::string command = "sox -n" + format + "'" + a + "' synth 0.5 sine 440 gain -6 && sox -n" + format + "'" + b +
                          "' synth 0.5 sine 660 gain -6 && sox";
    for (int k = 0; k < 8; ++k)
        command += " '" + (k % 2 == 0 ? a : b) + "'";
    return run(command + " '" + sample + "'") == 0;
}

// One change of the alternating tones: where it is due and where it was heard (seconds; -1 unheard).
struct HeardChange {
    int beat;
    double due, heard;
};

// The left channel of the alternating tones played through a stretch engine of `mode` at 48 kHz, warped at
// 0.5 s per quarter note (a change every beat), in chunks of `chunk` frames until `frames`; each chunk's
// beat time moves by stepAt(its first frame) per frame, as the chunks' beat times tell the engine.
std::vector<double> playTones(std::string const& sample, int mode, int chunk, int frames,
                              std::function<int64_t(int)> const& stepAt) {
    OpenedStream stream(sample);
    SmartPtr<mvr::core::BackgroundProcessingTimeStretchEngine> voice(
        new mvr::core::BackgroundProcessingTimeStretchEngine);
    voice->setWarpMode(mvr::core::WarpModeEnum(mode), mvr::core::WarpGrainSizeEnum(1));
    voice->setOnsetSettings(nullptr, mvr::core::PreserveTransientsModeEnum::OFF, mvr::core::TransientRateEnum::ONSETS,
                            false);
    voice->start(stream.get(), false, false, 0, 60.0f, 0.0f);
    voice->setGainExpression(1, 0);
    voice->setLevelExpression(1, 0);
    voice->setPanExpression(0, 0);
    voice->setWarpMarker(0.0, 0.5);
    Clock clock(unsigned(chunk), stepAt(0));
    std::vector<float> out(size_t(frames) * 2, 0.0f);
    for (int at = 0; at < frames; at += chunk) {
        voice->process(&clock.context, out.data() + size_t(at) * 2, 0, unsigned(chunk), false);
        clock.step = stepAt(at + chunk);
        clock.next();
    }
    voice->shutdown();
    std::vector<double> left(static_cast<size_t>(frames));
    for (size_t f = 0; f < left.size(); ++f)
        left[f] = out[2 * f];
    return left;
}

// The beat time per frame at a tempo in beats per minute, at 48 kHz.
int64_t stepOf(double bpm) {
    return int64_t(double(QUARTER) / (60.0 * 48000.0 / bpm));
}

// Plays the alternating tones through a stretch engine of `mode` (see playTones), the transport at `from`
// beats per minute up to frame `change` (a multiple of the 64-frame chunk) and at `to` from there; the
// change of each beat 1 to 7 (repitch: only where its tones keep their pitch, no change of tempo inside the
// beats either side).
std::vector<HeardChange> playAcrossATempoChange(std::string const& sample, int mode, int change, double from,
                                                double to) {
    constexpr int RATE = 48000, CHUNK = 64;
    int64_t const fast = stepOf(from);
    int64_t const later = stepOf(to);
    // The frame at which the transport reaches a beat.
    auto const frameOf = [&](double beat) {
        double const quarters = beat * double(QUARTER);
        double const before = double(change - 1) * double(fast);
        return quarters <= before ? quarters / double(fast) : double(change - 1) + (quarters - before) / double(later);
    };
    int const frames = int(frameOf(8.0)) / CHUNK * CHUNK;
    EXPECT_EQ(0, change % CHUNK) << "the tempo changes between chunks";
    std::vector<double> const left =
        playTones(sample, mode, CHUNK, frames, [&](int at) { return at < change ? fast : later; });
    bool const repitched = mode == 2;
    std::vector<HeardChange> heard;
    for (int beat = 1; beat < 8; ++beat) {
        double const t = frameOf(beat) / RATE, before = frameOf(beat - 1) / RATE, after = frameOf(beat + 1) / RATE;
        // The speed of each tone: the source's half second over its beat.
        double const speedBefore = 0.5 / (t - before), speedAfter = 0.5 / (after - t);
        bool const steady = change <= frameOf(beat - 1) || change >= frameOf(beat + 1);
        if (repitched && !steady)
            continue;
        bool const odd = beat % 2 == 1;
        tonechanges::Change const c = {t, (odd ? 440.0 : 660.0) * (repitched ? speedBefore : 1.0),
                                       (odd ? 660.0 : 440.0) * (repitched ? speedAfter : 1.0), t - before, after - t};
        heard.push_back({beat, t, tonechanges::changeNear(left, RATE, c)});
    }
    return heard;
}

// The same through a tempo glide: `from` beats per minute up to frame `start`, then a tempo that moves
// linearly, chunk by chunk, to `to` over `length` frames, and `to` from there; the change of each beat 1 to 7.
std::vector<HeardChange> playThroughATempoGlide(std::string const& sample, int mode, int start, int length, double from,
                                                double to) {
    constexpr int RATE = 48000, CHUNK = 64;
    auto const stepAt = [&](int at) {
        double const x = std::clamp(double(at - start) / double(length), 0.0, 1.0);
        return stepOf(from + (to - from) * x);
    };
    // The beat time of every frame, as the chunks' clock gives it, until beat 8.
    std::vector<double> beats;
    for (int64_t at = 0, beat = 0; beat <= 8 * QUARTER; at += CHUNK) {
        int64_t const step = stepAt(int(at));
        if (at > 0)
            beat += step;
        for (int i = 0; i < CHUNK; ++i, beat += step)
            beats.push_back(double(beat));
        beat -= step;
    }
    auto const frameOf = [&](double beat) {
        double const quarters = beat * double(QUARTER);
        auto const after = std::upper_bound(beats.begin(), beats.end(), quarters);
        size_t const f = size_t(after - beats.begin()) - 1;
        return double(f) + (quarters - beats[f]) / (beats[f + 1] - beats[f]);
    };
    int const frames = int(beats.size()) / CHUNK * CHUNK;
    std::vector<double> const left = playTones(sample, mode, CHUNK, frames, stepAt);
    std::vector<HeardChange> heard;
    for (int beat = 1; beat < 8; ++beat) {
        double const t = frameOf(beat) / RATE, before = frameOf(beat - 1) / RATE, after = frameOf(beat + 1) / RATE;
        bool const odd = beat % 2 == 1;
        tonechanges::Change const c = {t, odd ? 440.0 : 660.0, odd ? 660.0 : 440.0, t - before, after - t};
        heard.push_back({beat, t, tonechanges::changeNear(left, RATE, c)});
    }
    return heard;
}

// Each change's error in ms, as " beat:error".
std::string errorsOf(std::vector<HeardChange> const& heard) {
    std::string errors;
    for (HeardChange const& h : heard) {
        char line[32];
        std::snprintf(line, sizeof line, " %d:%+.1f", h.beat, (h.heard - h.due) * 1000.0);
        errors += line;
    }
    return errors;
}

// On the beat while the tempo changes under a playing clip, in every mode that follows a warp (all but
// raw and slice): each plays the alternating tones through its own stretch engine, the transport at 120
// beats per minute changing to 80 at 1.3 s (inside the third beat). Every change of the sample sounds
// within 15 ms of its beat, before the change of tempo and after it (repitch, whose pitch follows the
// tempo, where its tones do not change pitch). The document's own tempo cannot change while a bounce of
// the engine program runs (the bounce holds the thread that applies the application's changes), so the
// tempo change is the context's.
TEST_F(RealFileTest, EveryWarpModeStaysOnTheBeatWhileTheTempoChanges) {
    std::string const sample = dir.file("sample.wav");
    ASSERT_TRUE(alternatingTones(dir, sample));
    mvr::core::ElastiqueInstanceCache cache;
    for (int mode : {1, 2, 3, 4, 6, 7, 8, 10, 11, 12, 13}) {
        std::vector<HeardChange> const heard = playAcrossATempoChange(sample, mode, 62400, 120.0, 80.0);
        for (HeardChange const& h : heard)
            EXPECT_NEAR(h.due, h.heard, 0.015) << "warp mode " << mode << ", beat " << h.beat;
        std::printf("warp mode %d, changes at beats: ms%s\n", mode, errorsOf(heard).c_str());
    }
}

// The two-voice modes (cyclic and stretch_next) on the beat wherever inside a beat the tempo changes,
// slower and faster: at 120 beats per minute with the sample's own speed the voices cross over in long
// crossfades, and a change of tempo inside one must not leave a voice on the source of the old tempo. The
// change of tempo falls into the third beat, at the fraction of the beat of the table; every change of the
// sample sounds within 15 ms of its beat.
TEST_F(RealFileTest, TheTwoVoiceModesStayOnTheBeatWhereverInsideABeatTheTempoChanges) {
    std::string const sample = dir.file("sample.wav");
    ASSERT_TRUE(alternatingTones(dir, sample));
    struct Tempi {
        double from, to;
    } const tempi[] = {{120.0, 80.0}, {120.0, 150.0}, {80.0, 150.0}};
    // Frames into a beat at 120 (at 80 half as many again): 10 %, 81 ms, 30 %, 34 %, 50 %, 67 %, 90 %. At
    // 120 the crossfades are 8000 frames, three a beat: at 34 % and 67 % the tempo changes just after one
    // began.
    int const into[] = {2400, 3888, 7200, 8064, 12000, 16064, 21600};
    for (int mode : {6, 8})
        for (Tempi const& t : tempi)
            for (int frame : into) {
                int const beat = int(std::lround(60.0 * 48000.0 / t.from));
                int const change = (2 * beat + int(int64_t(frame) * beat / 24000)) / 64 * 64;
                std::vector<HeardChange> const heard = playAcrossATempoChange(sample, mode, change, t.from, t.to);
                for (HeardChange const& h : heard)
                    EXPECT_NEAR(h.due, h.heard, 0.015) << "warp mode " << mode << ", " << t.from << " to " << t.to
                                                       << " at frame " << change << ", beat " << h.beat;
                std::printf("warp mode %d, %.0f to %.0f at frame %d: ms%s\n", mode, t.from, t.to, change,
                            errorsOf(heard).c_str());
            }
}

// The two-voice modes on the beat through tempo glides, which change the rate of every chunk: from 120
// beats per minute (the sample's own speed) down to 80 and up to 150, and from 80 to 150 across the
// sample's own speed, from the middle of the second beat over a quarter of a beat (there the crossfades
// begun at the old tempo must be timed again) and over a beat and a half. Every change of the sample
// sounds within 15 ms of its beat.
TEST_F(RealFileTest, TheTwoVoiceModesStayOnTheBeatThroughATempoGlide) {
    std::string const sample = dir.file("sample.wav");
    ASSERT_TRUE(alternatingTones(dir, sample));
    struct Glide {
        double from, to;
    } const glides[] = {{120.0, 80.0}, {120.0, 150.0}, {80.0, 150.0}};
    for (int mode : {6, 8})
        for (Glide const& g : glides)
            for (double beats : {0.25, 1.5}) {
                int const beat = int(std::lround(60.0 * 48000.0 / g.from));
                int const length = int(beats * beat);
                std::vector<HeardChange> const heard =
                    playThroughATempoGlide(sample, mode, beat + beat / 2, length, g.from, g.to);
                for (HeardChange const& h : heard)
                    EXPECT_NEAR(h.due, h.heard, 0.015) << "warp mode " << mode << ", " << g.from << " to " << g.to
                                                       << " over " << length << " frames, beat " << h.beat;
                std::printf("warp mode %d, glide from %.0f to %.0f over %d frames: ms%s\n", mode, g.from, g.to, length,
                            errorsOf(heard).c_str());
            }
}

// A raw audio note on the note-lane chain, as a track node builds it.
class ChainPlaybackTest : public componenttest::NodeChangeFixture {
protected:
    void SetUp() override {
        NodeChangeFixture::SetUp();
        wave = dir.file("note.wav");
        ASSERT_TRUE(soxSine(wave, 1.0, 1000, 440));
        source = framesOf(wave, dir.file("note.f32"));
        ASSERT_EQ(96000u, source.size());
        document = componenttest::make<mvr::core::MavroDocument>(mvr::core::MavroDocumentClass::getInstance());
        media = componenttest::make<mvr::core::MediaManagerBase>(mvr::core::MediaManagerClass::getInstance());
        mvr::core::MavroDocumentClass::getInstance()->getMediaManagerRelationshipDefinition()->initValue(document.get(),
                                                                                                         media.get());
        file = mediatest::reference(wave, 5);
        media->doAddEngineAudioFileReference(file.get(), 0);
        content = componenttest::make<mvr::core::AudioNoteClipContentTimeline>(
            mvr::core::AudioNoteClipContentTimelineClass::getInstance());
        contentNode.reset(
            static_cast<mvr::core::NoteClipContentTimelineNode*>(content->createEngineObjectNodeHierarchy()));
        clip.setClipContentTimeline(contentNode.get());
        for (int layer = 0; layer < 2; ++layer)
            for (int slot = 0; slot < 2; ++slot)
                for (size_t player = 0; player < 2; ++player)
                    chain->getSequencer(layer, slot)
                        .setAudioPlayer(player, std::make_unique<mvr::core::TimeStretchAudioPlayerProcessor>());
        chain->connectInport(0, &commands.outport);
    }
    void TearDown() override {
        chain.reset();
        contentNode.reset();
        content = nullptr;
        file = nullptr;
        media = nullptr;
        document = nullptr;
        idle();
        NodeChangeFixture::TearDown();
    }
    void setRecords(std::vector<timelinetest::PlaybackRecord> const& records) {
        std::vector<unsigned char> bytes;
        for (auto const& r : records)
            timelinetest::pack(bytes, r);
        mvr::core::PlaybackEventsArguments carried(mvr::core::PlaybackEventList::createFromArray(
            static_cast<mvr::core::MavroDocument const*>(document.get()), bytes.data(), bytes.size()));
        contentNode->onMessage(mvr::core::NoteClipContentTimelineNode::SET_PLAYBACK_EVENTS, &carried);
    }
    // One chunk of the chain; its audio appended to `played`.
    void chunk(std::vector<engine::ClipEvent> const& input = {}) {
        commands.clear();
        for (engine::ClipEvent event : input) {
            event.beatTime += position + int64_t(event.time >> 8) * sequencertest::STEP;
            commands.add(event);
        }
        chain->process(clock.at(position));
        engine::AudioBuffer const* buffer = static_cast<engine::AudioOutport*>(chain->getOutport(0))->getBuffer();
        for (unsigned i = 0; i < sequencertest::CHUNK; ++i)
            for (unsigned c = 0; c < 2; ++c)
                played.push_back(buffer->isCompressed() ? buffer->data()[c] : buffer->data()[2 * i + c]);
        clock.context.incrementIteration();
        position += QUARTER;
    }

    EngineFixture fixture{64};
    engine::test::TemporaryDirectory dir;
    std::string wave;
    std::vector<float> source;
    SmartPtr<mvr::core::MavroDocument> document;
    SmartPtr<mvr::core::MediaManagerBase> media;
    SmartPtr<mvr::core::EngineAudioFileReference> file;
    SmartPtr<mvr::core::AudioNoteClipContentTimeline> content;
    std::unique_ptr<mvr::core::NoteClipContentTimelineNode> contentNode;
    mvr::core::AudioNoteClipEventNode clip{nullptr};
    std::unique_ptr<mvr::core::NoteLaneSequencerChain> chain =
        std::make_unique<mvr::core::NoteLaneSequencerChain>(sequencertest::CHUNK);
    sequencertest::CommandPort commands;
    sequencertest::ChunkClock clock;
    int64_t position = 0;
    std::vector<float> played;
};

TEST_F(ChainPlaybackTest, ARawNoteComesOutSampleExactFromItsNoteOnWithItsStopFade) {
    // The note from a quarter of a beat on (frame 16), stopping after 0.1 s of source with a fade of 480
    // frames, its note-off far behind; the chunk is a quarter note of 64 frames.
    settleReadUnderrunIndicator();
    float const stop = 0.1f, fade = 0.01f;
    setRecords({{QUARTER / 4, 3, 0, 0, 0, 0, timelinetest::floatBits(stop), timelinetest::floatBits(fade), 5, 0},
                {200 * QUARTER, 4, 0, 0, 0, 0, 0, 0, 0, 0}});
    engine::ClipEvent start = sequencertest::command(engine::ClipEvent::START_CLIP, 0);
    start.node = &clip;
    start.layer = 0;
    chunk({start});
    for (int i = 0; i < 100; ++i)
        chunk();
    int64_t const first = 16;
    int64_t const stopFrame = 4800, fadeStart = 4800 - 480;
    for (int64_t f = 0; f < 5200; ++f) {
        for (int c = 0; c < 2; ++c) {
            float const got = played[size_t(2 * (first + f) + c)];
            float const expected = f > stopFrame ? 0.0f
                                   : f > fadeStart
                                       ? source[size_t(2 * f + c)] * (1.0f - float(f - fadeStart) * (1.0f / 480.0f))
                                       : source[size_t(2 * f + c)];
            ASSERT_EQ(expected, got) << f << " " << c;
        }
    }
    for (int64_t f = 0; f < first; ++f)
        ASSERT_EQ(0.0f, played[size_t(2 * f)]) << f;
    EXPECT_FALSE(engine::MediaManager::statisticsIsReadUnderrun());
}

} // namespace
