// The audio player voice: what it tells its stretch engine (a recording engine), the expression types it
// takes, its source position, and when a new event continues the voice that plays.
#include "stretch/TimeStretchAudioPlayerProcessor.h"
#include "stretch/test/StretchTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace mvr::core;
using namespace stretchtest;
using base::core::SmartPtr;

namespace {

// Writes down every call.
class RecordingEngine : public TimeStretchEngine {
public:
    void setWarpMode(WarpModeEnum mode, WarpGrainSizeEnum grain) override {
        log("setWarpMode " + std::to_string(int(mode)) + " " + std::to_string(int(grain)));
    }
    // The stream pointer is left out of the line and never read, so a test may pass an address
    // that is no real stream. The two bools are printed back to back, reverse first: "start 10"
    // would be reverse set and flag clear.
    void start(engine::SampleStream*, bool reverse, bool flag, engine::time_fx1616 time, float stop,
               float fade) override {
        log("start " + std::to_string(reverse) + std::to_string(flag) + " @" + std::to_string(time) + " " +
            std::to_string(stop) + " " + std::to_string(fade));
        playing = true;
    }
    // The timeline node isn't written down, so a test on the log cannot tell which node, or
    // whether any, was handed over.
    void setOnsetSettings(OnsetEventTimelineNode*, PreserveTransientsModeEnum preserve, TransientRateEnum rate,
                          bool onsetFlag) override {
        log("setOnsetSettings " + std::to_string(int(preserve)) + " " + std::to_string(int(rate)) + " " +
            std::to_string(onsetFlag));
    }
    void setTransposeExpression(float v, float s) override { pair("transpose", v, s); }
    void setFormantExpression(float v, float s) override { pair("formant", v, s); }
    void setWarpMarker(double seconds, double spb) override {
        log("setWarpMarker " + std::to_string(seconds) + " " + std::to_string(spb));
    }
    void setSampleStopTime(float seconds) override { log("setSampleStopTime " + std::to_string(seconds)); }
    void setSubtractTransposeFromFormant(bool subtract) override { log("subtract " + std::to_string(subtract)); }
    void setFormantEnvelopeResolution(int r) override { log("resolution " + std::to_string(r)); }
    void setGainExpression(float v, float s) override { pair("gain", v, s); }
    void setLevelExpression(float v, float s) override { pair("level", v, s); }
    void setPanExpression(float v, float s) override { pair("pan", v, s); }
    void setAudioProcessingDelay(int frames) override { log("delay " + std::to_string(frames)); }
    // Leaves the output buffer untouched and reports success, so tests can check the range and the
    // add flag but no sound.
    bool process(engine::Context const*, float*, unsigned first, unsigned last, bool add) override {
        log("process " + std::to_string(first) + " " + std::to_string(last) + " " + std::to_string(add));
        return true;
    }
    // The one override that leaves no line in the log: a player may ask as often as it likes
    // without upsetting an expected call list.
    bool isStillProcessing() const override { return playing; }
    void stop(engine::Context const*) override {
        log("stop");
        playing = false;
    }
    void shutdown() override { log("shutdown"); }

    // Shared by the expression setters. std::to_string prints six decimals, so 0.5 reads
    // "0.500000", and values that differ only beyond the sixth decimal look the same in the log.
    void pair(char const* name, float v, float s) {
        log(std::string(name) + " " + std::to_string(v) + " " + std::to_string(s));
    }
    void log(std::string const& line) { calls.push_back(line); }

    // In call order. Tests compare the whole list, so an extra, missing or swapped call fails;
    // they clear it to leave out the calls of their own setup.
    std::vector<std::string> calls;
    // Raised by start and lowered by stop alone; shutdown leaves it as it is.
    bool playing = false;
};

class AudioPlayerTest : public ::testing::Test {
protected:
    // Starts the player with fixed settings: preserve 1, transient rate 2, grain 1, time 512, stop
    // 1.5, fade 0.25. The rows of the continuation test are measured against these values, so
    // changing one here changes which rows count as "the same".
    void start(WarpModeEnum mode, bool onsetFlag = false, bool reverse = false, bool subtract = false) {
        player.start(reinterpret_cast<engine::SampleStream*>(&dummy), nullptr, false, mode,
                     PreserveTransientsModeEnum(1), TransientRateEnum(2), WarpGrainSizeEnum(1), onsetFlag, reverse,
                     subtract, 512, 1.5f, 0.25f);
    }

    // Only its address is used, as a non-null stream for the player. Reading through that pointer
    // as a SampleStream would be undefined behaviour.
    int dummy = 0;
    // Declared before the player, which is built from it. Members are destroyed in reverse order,
    // so the recording is still there when the player's destructor calls shutdown on it.
    SmartPtr<RecordingEngine> recording{new RecordingEngine};
    TimeStretchAudioPlayerProcessor player{recording};
    // With its defaults a chunk is 64 frames and lasts one quarter note, each frame moving the
    // beat time by QUARTER / 64.
    Clock clock;
};

TEST_F(AudioPlayerTest, StartSetsUpTheEngineInItsOrder) {
    start(WarpModeEnum::STRETCH, true, false, true);
    // The onset flag passed as true shows up as the last digit of setOnsetSettings, while both
    // digits of the start line stay 0. The expressions are set to their neutral values after the
    // start: transpose 0, gain and level 1, pan 0.
    EXPECT_EQ((std::vector<std::string>{"setWarpMode 1 1", "start 00 @512 1.500000 0.250000", "setOnsetSettings 1 2 1",
                                        "transpose 0.000000 0.000000", "subtract 1", "gain 1.000000 0.000000",
                                        "level 1.000000 0.000000", "pan 0.000000 0.000000"}),
              recording->calls);
    EXPECT_EQ(WarpModeEnum::STRETCH, player.getWarpMode());
    EXPECT_FALSE(player.getReverse());
    EXPECT_NE(nullptr, player.getSampleStream());
    EXPECT_TRUE(player.isStillProcessing());
    recording->calls.clear();
    player.stop(&clock.context, true);
    EXPECT_EQ(nullptr, player.getSampleStream());
    // Stopping drops the player's stream but does not shut the engine down; that call comes with
    // the player's destructor.
    EXPECT_EQ((std::vector<std::string>{"stop"}), recording->calls);
}

TEST_F(AudioPlayerTest, ExpressionsReachTheEngineByTypeAndOtherTypesChangeNothing) {
    struct Case {
        int32_t type;
        char const* call; // none: ignored
    };
    // The two values differ in size and sign, so a swapped pair would show, and both print exactly
    // in six decimals.
    Case const cases[] = {{2, "transpose 0.500000 -1.000000"},
                          {3, "gain 0.500000 -1.000000"},
                          {4, "pan 0.500000 -1.000000"},
                          {10, "level 0.500000 -1.000000"},
                          {12, "formant 0.500000 -1.000000"},
                          {5, nullptr},
                          {6, nullptr},
                          {9, nullptr},
                          {11, nullptr},
                          {0, nullptr}};
    for (Case const& c : cases) {
        recording->calls.clear();
        player.setExpression(c.type, 0.5, -1.0);
        EXPECT_EQ(c.call ? std::vector<std::string>{c.call} : std::vector<std::string>{}, recording->calls) << c.type;
    }
}

TEST_F(AudioPlayerTest, ProcessingAddsIntoTheBlockAndMovesTheSourcePositionByTheWarpRate) {
    // The start and the warp marker write lines of their own, hence the clear before the block is
    // processed.
    start(WarpModeEnum::REPITCH);
    player.setWarpMarker(2.0, 0.5);
    recording->calls.clear();
    float stereo[128] = {};
    player.processRange(&clock.context, 16, 48, stereo); // half a quarter note
    EXPECT_EQ((std::vector<std::string>{"process 16 48 1"}), recording->calls);
    // Frames 16 to 48 are 32 of the chunk's 64, so 0.5 beat; at 0.5 seconds per beat the position
    // moves from 2.0 by 0.25 to 2.25.
    EXPECT_DOUBLE_EQ(2.0 + 0.5 * 0.5, player.getSourcePosition());
    // Without a warp rate the position stays.
    player.setWarpMarker(3.0, 0.0);
    // A whole quarter note passes here, yet at 0 seconds per beat the position must be exactly the
    // marker's 3.0.
    player.processRange(&clock.context, 0, 64, stereo);
    EXPECT_EQ(3.0, player.getSourcePosition());
}

TEST_F(AudioPlayerTest, ANewEventContinuesTheVoiceOnlyWithTheSameSettingsAndPosition) {
    // The arguments in the interface's order: onset flag, reverse, subtract.
    struct Case {
        char const* name;
        WarpModeEnum mode; // of the voice and the event
        int preserve, rate, grain;
        bool onset, reverse, subtract;
        double position, secondsPerBeat;
        bool continues;
    };
    double const spb = 0.1;
    // The next double above 0.1: the smallest change a rate can have, which shows that stretch
    // mode compares the rate exactly while raw mode ignores it.
    double const next = std::nextafter(spb, 1.0);
    // Most rows change one argument from what the voice was started with. The position may be off
    // by 0.9 ms but not by 1.1 ms. Onset flag differences matter in stretch mode but not in raw or
    // repitch, whereas reverse and subtract end the voice in all three.
    Case const cases[] = {
        {"same", WarpModeEnum::STRETCH, 1, 2, 1, false, false, false, 2.0, spb, true},
        {"within a millisecond", WarpModeEnum::STRETCH, 1, 2, 1, false, false, false, 2.0009, spb, true},
        {"a millisecond away", WarpModeEnum::STRETCH, 1, 2, 1, false, false, false, 2.0011, spb, false},
        {"onset flag, stretch", WarpModeEnum::STRETCH, 1, 2, 1, true, false, false, 2.0, spb, false},
        {"reverse, stretch", WarpModeEnum::STRETCH, 1, 2, 1, false, true, false, 2.0, spb, false},
        {"subtract, stretch", WarpModeEnum::STRETCH, 1, 2, 1, false, false, true, 2.0, spb, false},
        {"rate in the last bit, stretch", WarpModeEnum::STRETCH, 1, 2, 1, false, false, false, 2.0, next, false},
        {"grain, stretch", WarpModeEnum::STRETCH, 1, 2, 2, false, false, false, 2.0, spb, false},
        {"transients, stretch", WarpModeEnum::STRETCH, 0, 2, 1, false, false, false, 2.0, spb, false},
        {"transient rate, stretch", WarpModeEnum::STRETCH, 1, 3, 1, false, false, false, 2.0, spb, false},
        {"onset flag, raw", WarpModeEnum::RAW, 1, 2, 1, true, false, false, 2.0, spb, true},
        {"rate, raw", WarpModeEnum::RAW, 1, 2, 1, false, false, false, 2.0, next, true},
        {"settings, raw", WarpModeEnum::RAW, 0, 0, 0, false, false, false, 2.0, spb, true},
        {"reverse, raw", WarpModeEnum::RAW, 1, 2, 1, false, true, false, 2.0, spb, false},
        {"subtract, raw", WarpModeEnum::RAW, 1, 2, 1, false, false, true, 2.0, spb, false},
        {"onset flag, repitch", WarpModeEnum::REPITCH, 1, 2, 1, true, false, false, 2.0, spb, true},
        {"reverse, repitch", WarpModeEnum::REPITCH, 1, 2, 1, false, true, false, 2.0, spb, false},
        {"subtract, repitch", WarpModeEnum::REPITCH, 1, 2, 1, false, false, true, 2.0, spb, false},
    };
    for (Case const& c : cases) {
        // The same player serves every row, so each one starts it again and sets the marker back
        // to 2.0 before asking.
        start(c.mode);
        player.setWarpMarker(2.0, spb);
        EXPECT_EQ(c.continues,
                  player.shouldContinueOldVoice(c.mode, PreserveTransientsModeEnum(c.preserve),
                                                TransientRateEnum(c.rate), WarpGrainSizeEnum(c.grain), c.onset,
                                                c.reverse, c.subtract, c.position, c.secondsPerBeat))
            << c.name;
        // Another warp mode never continues.
        EXPECT_FALSE(player.shouldContinueOldVoice(WarpModeEnum::CYCLIC, PreserveTransientsModeEnum(1),
                                                   TransientRateEnum(2), WarpGrainSizeEnum(1), false, false, false, 2.0,
                                                   spb))
            << c.name;
    }
}

TEST_F(AudioPlayerTest, TheSettersAreForwardedAndTheDestructorLetsTheEngineGo) {
    player.setWarpMarker(1.25, 0.5);
    player.setSampleStopTime(3.0f);
    player.setFormantEnvelopeResolution(64);
    player.setAudioProcessingDelay(256);
    // The log is not cleared first, so this also shows that constructing the player calls nothing
    // on the engine.
    EXPECT_EQ((std::vector<std::string>{"setWarpMarker 1.250000 0.500000", "setSampleStopTime 3.000000",
                                        "resolution 64", "delay 256"}),
              recording->calls);
    recording->calls.clear();
    { TimeStretchAudioPlayerProcessor other{recording}; }
    // The shutdown comes from the inner player's destructor although the fixture's player still
    // holds the same engine, so it does not wait for the last reference to go.
    EXPECT_EQ((std::vector<std::string>{"shutdown"}), recording->calls);
}

} // namespace
