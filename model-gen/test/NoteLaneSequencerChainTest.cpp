// How the note lane chain plays clip commands on its four note sequencers: the notes of the playback
// sequencer alone leave it; instrument clips restart slot 0 of their layer; an audio clip over a
// playing one takes the other slot and the old one stops when its countdown runs out; loop restarts
// stop nothing unless the transport stopped; a new clip continues a running launcher fade-out. Steady
// playback allocates nothing, in the chain and in the clip sequencer.
#include "model-gen/mavro_core/InstrumentNoteClipContentTimelineClass.h"
#include "model-gen/test/ComponentTestSupport.h"
#include "model-gen/test/SequencerTestSupport.h"
#include "model-gen/test/TimelineTestSupport.h"
#include "src/main/cpp/core/ProcessorEnvironment.h"
#include "src/main/cpp/core/ProcessorSpecification.h"
#include "src/main/cpp/test/RealtimeAllocationHook.h"
#include "src/main/model-cpp/sequencer/ClipSequencerProcessor.h"
#include "src/main/model-cpp/sequencer/NoteLaneSequencerChain.h"
#include "src/main/model-cpp/timeline/AudioNoteClipEventNode.h"
#include "src/main/model-cpp/timeline/InstrumentNoteClipEventNode.h"
#include "src/main/model-cpp/timeline/ClipEventTimelineNode.h"
#include "src/main/model-cpp/timeline/InstrumentNoteClipContentTimeline.h"
#include "src/main/model-cpp/timeline/NoteClipContentTimelineNode.h"

#include <cstring>
#include <memory>
#include <vector>

namespace {

using base::core::SmartPtr;
using componenttest::make;
using engine::ClipEvent;
using mvr::core::NoteLaneSequencerChain;
using namespace sequencertest;

// Note ons and offs of key 60 on channel 0, two of each per quarter over the given quarters.
std::vector<unsigned char> notes(int quarters) {
    std::vector<unsigned char> bytes;
    for (int i = 0; i < quarters * 4; ++i) {
        int64_t time = int64_t(i) * (QUARTER / 4) + (i % 2 ? QUARTER / 8 : 0);
        timelinetest::pack(bytes, {time, uint8_t(i % 2 ? 2 : 1), 0, 60, 0, 0, timelinetest::floatBits(0.5f), 0, 0, 0});
    }
    return bytes;
}

class NoteLaneSequencerChainTest : public componenttest::NodeChangeFixture {
protected:
    void SetUp() override {
        NodeChangeFixture::SetUp();
        makeNoteContent(content, contentNode);
        change([&] { content->doSetEnginePlaybackEvents(notes(64)); });
        for (auto* clip : {static_cast<mvr::core::ClipEventNode*>(&instrument), static_cast<mvr::core::ClipEventNode*>(&audio),
                           static_cast<mvr::core::ClipEventNode*>(&otherAudio)})
            clip->setClipContentTimeline(contentNode.get());
        chain->connectInport(0, &commands.outport);
    }
    void TearDown() override {
        chain.reset();
        contentNode.reset();
        content = nullptr;
        idle();
        NodeChangeFixture::TearDown();
    }

    unsigned noteCount(mvr::core::NoteSequencer& sequencer) {
        return sequencer.getNoteOutport()->getEventBuffer()->getCount();
    }
    // Command beat times count from the chunk start.
    void chunk(int64_t start, std::vector<ClipEvent> const& input = {}) {
        commands.clear();
        for (ClipEvent event : input) {
            event.beatTime += start + int64_t(event.time >> 8) * STEP;
            commands.add(event);
        }
        chain->process(clock.at(start));
    }
    static ClipEvent startOf(mvr::core::ClipEventNode* clip, int layer, int sample, int64_t auxPosition = 0) {
        ClipEvent event = command(ClipEvent::START_CLIP, sampleTime(sample));
        event.node = clip;
        event.layer = layer;
        event.auxPosition = auxPosition;
        return event;
    }
    static ClipEvent stopOf(int layer, int sample, bool loopRestart = false) {
        ClipEvent event = command(ClipEvent::STOP_CLIP, sampleTime(sample));
        event.layer = layer;
        event.isLoopRestart = loopRestart ? 1 : 0;
        return event;
    }

    SmartPtr<mvr::core::InstrumentNoteClipContentTimeline> content;
    std::unique_ptr<mvr::core::NoteClipContentTimelineNode> contentNode;
    mvr::core::InstrumentNoteClipEventNode instrument{nullptr};
    mvr::core::AudioNoteClipEventNode audio{nullptr};
    mvr::core::AudioNoteClipEventNode otherAudio{nullptr};
    std::unique_ptr<NoteLaneSequencerChain> chain = std::make_unique<NoteLaneSequencerChain>(CHUNK);
    CommandPort commands;
    ChunkClock clock;
};

TEST_F(NoteLaneSequencerChainTest, OnlyThePlaybackSequencersNotesLeaveTheChain) {
    EXPECT_EQ(chain->getPlaybackNoteSequencer().getNoteOutport(), chain->getOutport(1));
    EXPECT_EQ(&chain->getSequencer(0, 0), &chain->getPlaybackNoteSequencer());
    EXPECT_EQ(nullptr, chain->getOutport(2));
    chunk(0, {startOf(&instrument, 1, 0)});
    EXPECT_TRUE(chain->getSequencer(1, 0).isPlayingClip());
    EXPECT_EQ(4u, noteCount(chain->getSequencer(1, 0)));
    EXPECT_EQ(0u, noteCount(chain->getPlaybackNoteSequencer()));
    chunk(QUARTER, {startOf(&instrument, 0, 0)});
    EXPECT_EQ(4u, noteCount(chain->getPlaybackNoteSequencer()));
    EXPECT_TRUE(chain->getPlaybackNoteSequencer().shouldSendPosition());
}

TEST_F(NoteLaneSequencerChainTest, InstrumentClipsRestartSlotZero) {
    chunk(0, {startOf(&instrument, 0, 0)});
    chunk(QUARTER, {startOf(&instrument, 0, 8)});
    EXPECT_EQ(0, chain->getCurrentSequencer(0));
    EXPECT_TRUE(chain->getSequencer(0, 0).isPlayingClip());
    EXPECT_FALSE(chain->getSequencer(0, 1).isPlayingClip());
}

TEST_F(NoteLaneSequencerChainTest, AnAudioClipOverAnotherTakesTheOtherSlotAndTheOldOneRunsOut) {
    struct Case {
        int64_t auxPosition;
        double fadeIn;
        int64_t countdown; // set at the start
        bool stoppedAfterNextChunk;
    };
    std::vector<Case> const cases = {
        {QUARTER / 4, 0.0, QUARTER / 4, true},  // a crossfade of a sixteenth
        {0, 0.0, 0, true},                      // stops at the start of the next range
        {0, -1.5, 3 * QUARTER / 2, false},      // plays on under a fade-in that begins earlier
    };
    for (Case const& c : cases) {
        chain = std::make_unique<NoteLaneSequencerChain>(CHUNK);
        chain->connectInport(0, &commands.outport);
        otherAudio.setFadeIn(c.fadeIn);
        chunk(0, {startOf(&audio, 0, 0)});
        EXPECT_EQ(0, chain->getCurrentSequencer(0));
        chunk(QUARTER, {startOf(&otherAudio, 0, 32, c.auxPosition)});
        EXPECT_EQ(1, chain->getCurrentSequencer(0)) << c.auxPosition;
        EXPECT_TRUE(chain->getSequencer(0, 1).isPlayingClip());
        chunk(2 * QUARTER);
        EXPECT_EQ(!c.stoppedAfterNextChunk, chain->getSequencer(0, 0).isPlayingClip()) << c.auxPosition;
        if (c.stoppedAfterNextChunk) {
            EXPECT_EQ(NoteLaneSequencerChain::NO_STOP, chain->getStopCountdown(0, 0));
            EXPECT_TRUE(chain->getSequencer(0, 1).shouldSendPosition()) << "positions move to the new clip";
        } else {
            EXPECT_EQ(c.countdown - 2 * QUARTER + QUARTER / 2, chain->getStopCountdown(0, 0));
        }
    }
    // The crossfade ramps the new sequencer in and the old one out over its length (a sixteenth is 16
    // samples): the new one has moved on by 48 samples at the chunk end.
    chain = std::make_unique<NoteLaneSequencerChain>(CHUNK);
    chain->connectInport(0, &commands.outport);
    chunk(0, {startOf(&audio, 0, 0), startOf(&otherAudio, 0, 16, QUARTER / 4)});
    EXPECT_EQ(3.0f, chain->getSequencer(0, 1).getInnerFadeGain());
    EXPECT_EQ(4.0f, chain->getSequencer(0, 1).getInnerFadeSlope());
    EXPECT_EQ(-4.0f, chain->getSequencer(0, 0).getInnerFadeSlope());
    EXPECT_FALSE(chain->getSequencer(0, 0).isPlayingClip());
}

TEST_F(NoteLaneSequencerChainTest, ALoopRestartStopsNothingUnlessTheTransportStopped) {
    struct Case {
        bool loopRestart, transportStopped, stops;
    };
    for (Case c : {Case{true, false, false}, Case{true, true, true}, Case{false, false, true}}) {
        chain = std::make_unique<NoteLaneSequencerChain>(CHUNK);
        chain->connectInport(0, &commands.outport);
        chunk(0, {startOf(&instrument, 0, 0)});
        clock.context.setTransportStartAndStop(false, c.transportStopped);
        chunk(QUARTER, {stopOf(0, 8, c.loopRestart)});
        clock.context.setTransportStartAndStop(false, false);
        EXPECT_EQ(!c.stops, chain->getSequencer(0, 0).isPlayingClip()) << c.loopRestart << c.transportStopped;
    }
}

TEST_F(NoteLaneSequencerChainTest, ANewClipContinuesARunningLauncherFadeOut) {
    chunk(0, {startOf(&audio, 0, 0)});
    ClipEvent fade = command(ClipEvent::FADE_OUT_START, sampleTime(8));
    fade.fadeLength = 2 * QUARTER;
    fade.fadeDelay = -QUARTER / 2;
    chunk(QUARTER, {fade});
    mvr::core::NoteSequencer const& old = chain->getSequencer(0, 0);
    EXPECT_TRUE(old.isFadingOutLauncherClip());
    // A quarter of the fade had passed at the command; 56 samples more to the chunk end.
    EXPECT_EQ(0.75f - 0.5f * 56 / 64, old.getLauncherFadeGain());
    EXPECT_EQ(-0.5f, old.getLauncherFadeSlope());
    chunk(2 * QUARTER, {startOf(&otherAudio, 0, 0, QUARTER)});
    EXPECT_EQ(old.getLauncherFadeGain(), chain->getSequencer(0, 1).getLauncherFadeGain());
    EXPECT_TRUE(chain->getSequencer(0, 1).isFadingOutLauncherClip());
}

TEST_F(NoteLaneSequencerChainTest, SteadyPlaybackAllocatesNothing) {
    // The clip sequencer plays an arrangement of one long clip into the chain.
    engine::ProcessorSpecification const spec(engine::ProcessorCreator(), engine::PortList(), engine::PortList(), 0);
    engine::ProcessorEnvironment environment;
    auto sequencer = std::make_unique<mvr::core::ClipSequencerProcessor>(spec, environment);
    mvr::core::ClipEventTimelineNode timeline(nullptr);
    timeline.createChildContainers(1);
    auto* clip = new mvr::core::InstrumentNoteClipEventNode(nullptr);
    clip->setDuration(64 * QUARTER);
    clip->setClipContentTimeline(contentNode.get());
    timeline.addChildNode(0, clip, 0);
    sequencer->setArrangementClipTimeline(&timeline);
    sequencer->connectInport(0, &commands.outport);
    chain->connectInport(0, sequencer->getOutport(0));

    auto run = [&](int64_t start) {
        engine::Context const* ctx = clock.at(start);
        sequencer->processf(ctx);
        chain->process(ctx);
    };
    commands.add(command(ClipEvent::START_ARRANGEMENT, 0));
    run(0);
    commands.clear();
    for (int i = 1; i < 4; ++i)
        run(i * QUARTER);
    enginetest::startCountingAllocations();
    for (int i = 4; i < 40; ++i)
        run(i * QUARTER);
    long const allocations = enginetest::stopCountingAllocations();
    EXPECT_EQ(0, allocations);
    EXPECT_EQ(4u, noteCount(chain->getPlaybackNoteSequencer()));
}

} // namespace
