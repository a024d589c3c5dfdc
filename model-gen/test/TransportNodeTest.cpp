// The transport node: exact beat stepping, the first chunk's tempo, ticks, what a stopped transport
// publishes, start and stop, record arming and pre-roll, rendering, the queued launch and the messages.
#include "model-gen/test/TransportTestSupport.h"
#include "src/main/model-cpp/document/MavroDocumentNode.h"
#include "src/main/model-cpp/transport/LaunchQuantization.h"


#include <algorithm>
#include <cfenv>
#include <climits>

namespace {

using mvr::core::TransportNode;
using transporttest::QUARTER;
using transporttest::Report;
using transporttest::TransportFixture;

using TransportNodeTest = TransportFixture;

engine::Arguments* boolArgument(bool value) {
    return engine::Arguments::createWithBool(value);
}

// Every tick of the chunks run by `run`, with the sample time counted from the first chunk.
struct AbsoluteTick {
    // Fixed point: the whole sample is in the upper 32 bits and the fraction in the lower 32.
    // Half-way into sample 5512 is therefore 5512 * 2^32 + 2^31.
    engine::SampleTime sampleTime;
    engine::BeatTime beatTime;
    // Measure, beat and tick count from 0, so the fifth sixteenth of a 4/4 bar is beat 1, tick 0.
    int32_t measure;
    int beat;
    int tick;
};

TEST_F(TransportNodeTest, At120BpmAnd48kHzTheBeatTimeAdvancesExactlyTwoQuartersPerSecond) {
    build();
    // Uses up the first chunk, which runs at 110 bpm, so that the measured second is at 120
    // throughout.
    settle();
    node->transportStarted();
    for (int k = 0; k < 48; ++k)
        chunk(1000);
    // One sample is 2^32 / 24000 units, which leaves a remainder. Cutting it off at each sample
    // would lose 46592 units in this second, so exact equality holds only if the remainder is
    // carried, also from chunk to chunk.
    EXPECT_EQ(node->getBeatTime(), 2 * QUARTER);
    EXPECT_EQ(node->getElapsedBeatTime(), 2 * QUARTER);
    // The same second in chunks of another size lands on the same position.
    node->transportStopped();
    // Lets the stop take effect in a chunk of its own. The following start goes back to the start
    // position, so the second run is again measured from 0.
    chunk(64);
    node->transportStarted();
    for (int k = 0; k < 46; ++k)
        chunk(1024);
    // 46 chunks of 1024 are 47104 samples, and 896 more complete the 48000.
    chunk(896);
    EXPECT_EQ(node->getBeatTime(), 2 * QUARTER);
}

TEST_F(TransportNodeTest, TheCarriedRemainderMakesAChunkStepTheFloorOfTheWholeChunk) {
    // The first chunk runs at 110 bpm: 2^32 * 110 per minute does not divide by 60 * 48000 per sample.
    build();
    // There is no settle() here, because the test needs the first chunk with its 110 bpm.
    node->transportStarted();
    chunk(1024);
    int64_t const perSample = int64_t(QUARTER) * 110;
    // Multiplied out first and divided once, the step is 167980943 units. Rounding each sample
    // down to 164043 units would give 167980032, which is 911 units too few. The product stays far
    // within 64 bits.
    EXPECT_EQ(context.getBlockStepInBeatTime(), perSample * 1024 / 2880000);
    int64_t sum = 0;
    for (int i = 0; i < 1024; ++i) {
        // Every position must be the exact sum of the increments before it, so the arrays agree
        // with each other whichever samples receive the carried units.
        EXPECT_EQ(node->getBeatTimes()[i], sum) << "sample " << i;
        sum += node->getBeatIncrements()[i];
    }
    EXPECT_EQ(node->getBeatTime(), sum);
}

TEST_F(TransportNodeTest, TheFirstChunkRunsAtItsOwnTempoAndTheSecondAtTheTransportsTempo) {
    struct Case {
        bool preview;
        double first;
    };
    for (Case c : {Case{false, 110.0}, Case{true, 120.0}}) {
        // The preview flag decides the tempo of the first chunk, so it has to be set before any
        // chunk runs. Each case builds a new node to have a first chunk again.
        build().setIsPreviewTransport(c.preview);
        chunk(128);
        EXPECT_EQ(node->getTempos()[0], c.first) << "preview " << c.preview;
        EXPECT_EQ(node->getTempos()[127], c.first);
        EXPECT_DOUBLE_EQ(context.getSecondsPerBeat(), 60.0 / c.first);
        // A delay of 0 is the newest sample, so the ring must already hold the tempo of the chunk
        // just run and not the one it was filled with.
        EXPECT_EQ(node->getDelayedTempos().getDelayed(0), c.first);
        chunk(128);
        EXPECT_EQ(node->getTempos()[0], TransportNode::DEFAULT_TEMPO);
    }
}

TEST_F(TransportNodeTest, SixteenthTicksFallOnTheirExactSamplesAndCountBeatsAndBars) {
    build();
    settle();
    node->transportStarted();
    std::vector<AbsoluteTick> ticks;
    // Two seconds at 120 bpm: 4 quarters, 16 sixteenths, one every 6000 samples.
    int64_t start = 0;
    while (start < 96000) {
        // chunk() gives the sample at which the chunk began, and the 64 samples run by settle()
        // are taken off so that the start of playing counts as 0.
        int64_t const first = chunk(1024) - 64;
        start = first + 1024;
        for (uint32_t k = 0; k < context.getBeatTimeTickCount(); ++k) {
            engine::BeatTimeTick const* tick = context.getBeatTimeTickAt(k);
            // Tick times count from the start of their chunk. The chunk's first sample is shifted
            // into the whole-sample half before they are added.
            ticks.push_back({(first << 32) + tick->getSampleTime(), tick->getBeatTime(), tick->getMeasure(),
                             tick->getBeat(), tick->getTick()});
        }
    }
    // The last chunk reaches beyond sample 96000 and may hold the tick of the next bar, hence at
    // least 16 and not exactly 16.
    ASSERT_GE(ticks.size(), 16u);
    for (int k = 0; k < 16; ++k) {
        SCOPED_TRACE(k);
        // The multiplication binds more tightly than the shift, so this is (k * 6000) << 32. For k
        // = 5 the tick lies on sample 30000 at 1.25 quarters: measure 0, beat 1, tick 1.
        EXPECT_EQ(ticks[k].sampleTime, engine::SampleTime(k) * 6000 << 32) << "not on its own sample";
        EXPECT_EQ(ticks[k].beatTime, k * QUARTER / 4);
        EXPECT_EQ(ticks[k].measure, k / 16);
        EXPECT_EQ(ticks[k].beat, (k / 4) % 4);
        EXPECT_EQ(ticks[k].tick, k % 4);
    }
}

TEST_F(TransportNodeTest, ATickBetweenTwoSamplesGetsAFractionalSampleTimeRoundingUpToTheLaterSample) {
    // At 44.1 kHz a sixteenth at 120 bpm lasts 5512.5 samples: tick 1 lies half-way into sample 5512.
    device.setSampleRate(44100.0);
    build();
    settle();
    node->transportStarted();
    int64_t first = 0;
    // Stops at the chunk that contains sample 5512, which covers 5120 to 6143. The next tick
    // follows only at 11025, so this chunk holds a single one.
    do {
        first = chunk(1024) - 64;
    } while (first + 1024 <= 5512);
    ASSERT_EQ(context.getBeatTimeTickCount(), 1u);
    engine::BeatTimeTick const* tick = context.getBeatTimeTickAt(0);
    engine::SampleTime const absolute = (first << 32) + tick->getSampleTime();
    // Half-way into sample 5512 rounds up: a tick takes effect on the first sample that is not
    // earlier than it.
    EXPECT_EQ(engine::sampleTimeToChunkSample(absolute), 5513);
    EXPECT_GT(absolute, engine::SampleTime(5512) << 32);
    EXPECT_EQ(tick->getBeatTime(), QUARTER / 4);
    EXPECT_EQ(tick->getTick(), 1);
}

TEST_F(TransportNodeTest, WhileStoppedTheArraysAreRewrittenOnlyForTheFirstChunkAStopOrANewStartPosition) {
    build();
    chunk(256);
    EXPECT_EQ(node->getBeatTimes()[255], 0) << "the first chunk shows the position";
    EXPECT_FALSE(context.hasTransportJumped());

    // A position moved without a jump is not shown: nothing announced a new position.
    node->setBeatTime(3 * QUARTER);
    chunk(256);
    EXPECT_EQ(node->getBeatTimes()[0], 0);
    // The context's beat time follows the moved position although the array does not, so the two
    // may differ while the transport is stopped.
    EXPECT_EQ(context.getBeatTime(), 3 * QUARTER);

    // A new start position is shown, as a jump at sample 0.
    message(TransportNode::SET_PLAYBACK_START_TIME, engine::Arguments::createWithBeatTime(8 * QUARTER));
    chunk(256);
    EXPECT_EQ(node->getBeatTimes()[0], 8 * QUARTER);
    EXPECT_EQ(node->getBeatTimes()[255], 8 * QUARTER);
    EXPECT_TRUE(context.hasTransportJumped());
    EXPECT_EQ(context.getTransportJumpedAt(), 0);
    chunk(256);
    EXPECT_FALSE(context.hasTransportJumped()) << "a jump lives one chunk";
    EXPECT_EQ(context.getTransportJumpedAt(), -1);

    // Playing, then the chunk of the stop shows the stop position with no increments.
    node->transportStarted();
    chunk(256);
    node->transportStopped();
    // Kept before the next chunk, which must show just this position on all its samples and not
    // move on from it.
    engine::BeatTime const stoppedAt = node->getBeatTime();
    chunk(256);
    EXPECT_TRUE(context.isTransportStop());
    EXPECT_EQ(node->getBeatTimes()[100], stoppedAt);
    EXPECT_EQ(node->getBeatIncrements()[100], 0);
    EXPECT_EQ(context.getBlockStepInBeatTime(), 0);
}

TEST_F(TransportNodeTest, TheStateRingsMarkTheChunksOfStartAndStopOnTheirFirstSampleOnly) {
    build();
    settle();
    EXPECT_EQ(node->getDelayCapacity(), 96000);
    node->transportStarted();
    chunk(64);
    // A reference, so the same variable shows the ring's new contents after each later chunk.
    auto const& flags = node->getDelayedStateFlags();
    // Delays count back from the newest sample: after a chunk of 64, a delay of 63 is its first
    // sample, 0 its last, and 64 the last sample of the chunk before.
    EXPECT_EQ(flags.getDelayed(63), TransportNode::FLAG_PLAYING | TransportNode::FLAG_STARTED);
    EXPECT_EQ(flags.getDelayed(62), TransportNode::FLAG_PLAYING);
    EXPECT_EQ(flags.getDelayed(0), TransportNode::FLAG_PLAYING);
    EXPECT_EQ(flags.getDelayed(64), 0) << "the stopped chunk before";
    EXPECT_EQ(node->getDelayedBeatTimes().getDelayed(0), node->getBeatTimes()[63]);
    node->transportStopped();
    chunk(64);
    // The chunk of the stop carries the stop mark without the playing flag, and its other samples
    // are 0, so a reader going through the ring finds each change exactly once.
    EXPECT_EQ(flags.getDelayed(63), TransportNode::FLAG_STOPPED);
    EXPECT_EQ(flags.getDelayed(0), 0);
    EXPECT_EQ(context.getDelayedPlaying(), &flags);
}

TEST_F(TransportNodeTest, ConstructionTakesTheStateOfTheModel) {
    struct Case {
        bool playing;
        bool record;
        bool recording;
        bool armed;
    };
    // Record in the model becomes recording when the transport is playing and armed when it is
    // not; the two never hold together. Without record neither does.
    for (Case c : {Case{false, true, false, true}, Case{true, true, true, false}, Case{true, false, false, false}}) {
        SCOPED_TRACE(testing::Message() << "playing " << c.playing << " record " << c.record);
        transport = transporttest::newTransport();
        // The values go into the model before build(), so the node has to take them from there and
        // not from messages.
        auto* definition = mvr::core::TransportClass::getInstance();
        definition->getPlaybackStartTimeAttributeDefinition()->initValue(transport.get(), 2.5);
        definition->getPlaybackStopAfterDurationAttributeDefinition()->initValue(transport.get(), 1.25);
        definition->getIsPlayingAttributeDefinition()->initValue(transport.get(), c.playing);
        definition->getRecordAttributeDefinition()->initValue(transport.get(), c.record);
        definition->getPreRollOnTransportStartAttributeDefinition()->initValue(transport.get(), 2);
        definition->getAutomationWriteModeAttributeDefinition()->initValue(
                transport.get(), mvr::core::AutomationWriteMode::WRITE);
        build();
        // 2.5 and 1.25 quarters are exact in binary, so the converted beat times can be compared
        // without a tolerance.
        EXPECT_EQ(node->getBeatTime(), 5 * QUARTER / 2);
        EXPECT_EQ(node->getPreviousBeatTime(), 5 * QUARTER / 2);
        EXPECT_EQ(node->getStopAfterDuration(), 5 * QUARTER / 4);
        EXPECT_EQ(node->isPlaying(), c.playing);
        EXPECT_EQ(node->isRecording(), c.recording);
        EXPECT_EQ(node->isRecordArmed(), c.armed);
        EXPECT_EQ(node->getPreRoll(), 2);
        EXPECT_EQ(node->getAutomationWriteMode(), 2);
        // 95999 is the oldest of the 96000 entries. Filling the whole ring at construction keeps a
        // reader with a long delay from seeing position 0 before any chunk has run.
        EXPECT_EQ(node->getDelayedBeatTimes().getDelayed(95999), 5 * QUARTER / 2) << "the ring is filled";
        chunk(64);
        // A model that was already playing still gets a start in its first chunk, so whatever
        // reacts to starts is not left out.
        EXPECT_EQ(context.isTransportStart(), c.playing);
    }
}

TEST_F(TransportNodeTest, RecordArmedWithoutPreRollRecordsFromTheFirstSample) {
    build();
    settle();
    message(TransportNode::SET_RECORD, boolArgument(true));
    EXPECT_TRUE(node->isRecordArmed());
    node->transportStarted();
    chunk(256);
    EXPECT_TRUE(context.isRecording());
    EXPECT_EQ(context.getRecordingWasStartedAt(), 0);
    EXPECT_FALSE(context.isInPreRoll);
    // Arming is used up by the start of the recording, and the next chunk shows -1, meaning that
    // no recording started in it.
    EXPECT_FALSE(node->isRecordArmed());
    chunk(256);
    EXPECT_EQ(context.getRecordingWasStartedAt(), -1);
}

TEST_F(TransportNodeTest, APreRollBarStartsABarEarlyAndRecordingBeginsAtTheSampleThatReachesTheStart) {
    build();
    settle();
    message(TransportNode::SET_PLAYBACK_START_TIME, engine::Arguments::createWithBeatTime(8 * QUARTER));
    message(TransportNode::SET_PRE_ROLL, engine::Arguments::createWithInt(1));
    message(TransportNode::SET_RECORD, boolArgument(true));
    // One bar of the 4/4 signature, the amount by which the start below goes back from 8 to 4.
    EXPECT_EQ(node->getBeatTimeOffsetForPreRoll(), 4 * QUARTER);
    node->transportStarted();
    EXPECT_EQ(node->getBeatTime(), 4 * QUARTER);
    EXPECT_EQ(node->getPreRollTarget(), 8 * QUARTER);
    // Removes the report of the start, so that the empty list after 93 chunks means record was not
    // reported too early.
    reports();

    // Four quarters at 120 bpm are 96000 samples: chunk 93 of 1024, at sample 768.
    for (int k = 0; k < 93; ++k) {
        chunk(1024);
        ASSERT_TRUE(context.isInPreRoll) << "chunk " << k;
        ASSERT_FALSE(context.isRecording());
    }
    EXPECT_TRUE(reports().empty());
    chunk(1024);
    EXPECT_FALSE(context.isInPreRoll);
    EXPECT_TRUE(context.isRecording());
    EXPECT_EQ(context.getRecordingWasStartedAt(), 768);
    // The offset counts from the start of the current chunk. It is the sample itself in this chunk
    // and becomes negative in the later ones.
    EXPECT_EQ(context.preRollEndedAt, 768);
    EXPECT_EQ(node->getBeatTimes()[768], 8 * QUARTER);
    EXPECT_EQ(reports(), (std::vector<Report>{{TransportNode::REPORT_RECORD, 1}}));

    // The end offset counts down by the chunk and is dropped after twice the sample rate.
    chunk(1024);
    EXPECT_EQ(context.preRollEndedAt, 768 - 1024);
    int chunks = 1;
    // INT32_MIN marks that there is no recent end of a pre-roll. After 94 further chunks the
    // offset is -95488, still above -96000, so it moves once more; the chunk after that drops it.
    while (context.preRollEndedAt != INT32_MIN && chunks < 200) {
        ASSERT_EQ(context.preRollEndedAt, 768 - 1024 * chunks);
        chunk(1024);
        ++chunks;
    }
    // It moves on while above -96000: the last value published is 768 - 1024 * 95 = -96512.
    EXPECT_EQ(chunks, 96);
}

TEST_F(TransportNodeTest, FollowingLinkThereIsNoPreRollAndAnArmedRecordStartsAtOnce) {
    build();
    settle();
    message(TransportNode::SYNCHRONIZE_TO_ABLETON_LINK);
    message(TransportNode::SET_PLAYBACK_START_TIME, engine::Arguments::createWithBeatTime(8 * QUARTER));
    message(TransportNode::SET_PRE_ROLL, engine::Arguments::createWithInt(1));
    message(TransportNode::SET_RECORD, boolArgument(true));
    // This test attaches no Link component, so there is no session to wait for and playing begins
    // with the next chunk.
    node->transportStarted();
    chunk(256);
    EXPECT_EQ(node->getBeatTimes()[0], 8 * QUARTER);
    EXPECT_FALSE(context.isInPreRoll);
    EXPECT_EQ(context.getRecordingWasStartedAt(), 0);
}

TEST_F(TransportNodeTest, RecordSwitchedWhilePlayingTogglesAtTheNextChunkWithoutAReportBack) {
    build();
    settle();
    node->transportStarted();
    chunk(256);
    message(TransportNode::SET_RECORD, boolArgument(true));
    chunk(256);
    EXPECT_EQ(context.getRecordingWasStartedAt(), 0);
    EXPECT_TRUE(context.isRecording());
    message(TransportNode::SET_RECORD, boolArgument(false));
    chunk(256);
    EXPECT_EQ(context.getRecordingWasStoppedAt(), 0);
    EXPECT_FALSE(context.isRecording());
    std::vector<Report> const got = reports();
    // The change came in by message, so sending it back would only echo what the sender already
    // knows. In the pre-roll test above the node itself starts the armed recording, and there it
    // does report.
    EXPECT_EQ(std::count_if(got.begin(), got.end(), [](Report const& r) { return r.id == TransportNode::REPORT_RECORD; }),
              0);
}

TEST_F(TransportNodeTest, StartAndStopAreReportedExceptOnAPreviewTransport) {
    for (bool preview : {false, true}) {
        SCOPED_TRACE(preview);
        build().setIsPreviewTransport(preview);
        // Clears what building and the previous round left behind, so each list compared below
        // belongs to this round.
        reports();
        message(TransportNode::REQUEST_TRANSPORT_STOP);
        EXPECT_TRUE(reports().empty()) << "a stop request while stopped does nothing";
        message(TransportNode::TRANSPORT_READY_TO_START);
        EXPECT_TRUE(node->isPlaying());
        EXPECT_EQ(node->getStartState(), TransportNode::PLAYING);
        message(TransportNode::REQUEST_TRANSPORT_STOP);
        EXPECT_FALSE(node->isPlaying());
        EXPECT_EQ(node->getStartState(), TransportNode::STOPPED);
        // This only announces that a start is coming. It is reported for a preview transport as
        // well, whereas started and stopped are held back there.
        node->transportStarting();
        std::vector<Report> expected{{TransportNode::REPORT_TRANSPORT_STARTED, 0},
                                     {TransportNode::REPORT_TRANSPORT_STOPPED, 0},
                                     {TransportNode::REPORT_TRANSPORT_STARTING, 0}};
        if (preview)
            expected = {{TransportNode::REPORT_TRANSPORT_STARTING, 0}};
        EXPECT_EQ(reports(), expected);
        message(TransportNode::SET_IS_PLAYING, boolArgument(true));
        EXPECT_TRUE(node->isPlaying());
        message(TransportNode::SET_IS_PLAYING, boolArgument(false));
        EXPECT_FALSE(node->isPlaying());
    }
}

TEST_F(TransportNodeTest, AStartBeginsAtTheStartPositionAndTime) {
    build();
    message(TransportNode::SET_PLAYBACK_START_TIME, engine::Arguments::createWithBeatTime(6 * QUARTER));
    message(TransportNode::SET_PLAYBACK_START_TIME_IN_SECONDS, engine::Arguments::createWithDouble(3.0));
    EXPECT_EQ(node->getTimeInSeconds(), 3.0) << "stopped: the time follows at once";
    settle();
    node->transportStarted();
    chunk(480);
    EXPECT_EQ(node->getBeatTimes()[0], 6 * QUARTER);
    EXPECT_TRUE(context.isTransportStart());
    // The context has the time at the start of the chunk and the node the time at its end: 480
    // samples at 48 kHz add 0.01 s.
    EXPECT_DOUBLE_EQ(context.getTimeInSeconds(), 3.0);
    EXPECT_DOUBLE_EQ(node->getTimeInSeconds(), 3.01);
    // While playing a new start position waits for the next start.
    message(TransportNode::SET_PLAYBACK_START_TIME, engine::Arguments::createWithBeatTime(20 * QUARTER));
    message(TransportNode::SET_PLAYBACK_START_TIME_IN_SECONDS, engine::Arguments::createWithDouble(9.0));
    chunk(480);
    EXPECT_FALSE(context.hasTransportJumped());
    // 960 samples are 0.04 quarters, so the position is about 6.04. The new start at 20 is kept
    // for the next start and does not move a running transport.
    EXPECT_LT(node->getBeatTime(), 7 * QUARTER);
    EXPECT_DOUBLE_EQ(node->getTimeInSeconds(), 3.02);
}

TEST_F(TransportNodeTest, TheStopAfterDurationStopsTheTransportOnceItElapsed) {
    build();
    settle();
    message(TransportNode::SET_PLAYBACK_STOP_AFTER_DURATION, engine::Arguments::createWithDouble(0.5));
    EXPECT_EQ(node->getStopAfterDuration(), QUARTER / 2);
    node->transportStarted();
    // Half a quarter at 120 bpm: 12000 samples.
    for (int k = 0; k < 11; ++k)
        chunk(1000);
    EXPECT_TRUE(node->isPlaying());
    // The twelfth chunk brings the count to 12000 samples, exactly the duration. The stop happens
    // inside this chunk, which is why its context already shows it.
    chunk(1000);
    EXPECT_FALSE(node->isPlaying());
    EXPECT_TRUE(context.isTransportStop()) << "the chunk that reached the duration shows the stop";
    EXPECT_EQ(node->getElapsedBeatTime(), QUARTER / 2);
    EXPECT_EQ(reports(), (std::vector<Report>{{TransportNode::REPORT_TRANSPORT_STARTED, 0},
                                              {TransportNode::REPORT_TRANSPORT_STOPPED, 0}}));
}

TEST_F(TransportNodeTest, RenderingStartsFromItsPositionAndEndsWhereItWasTold) {
    build();
    settle();
    reports();
    // Starts the transport without the usual start message and takes the given position as the new
    // start position. Only that position is reported, as the list further down shows.
    node->beginRendering(16 * QUARTER);
    EXPECT_TRUE(node->isPlaying());
    EXPECT_TRUE(node->isRendering());
    chunk(1000);
    EXPECT_TRUE(context.isTransportStart());
    EXPECT_TRUE(context.hasTransportJumped());
    EXPECT_EQ(context.getTransportJumpedAt(), 0);
    // The first chunk of a rendering asks for cleared buffers, so that nothing left from earlier
    // playing gets into the result. The chunk after it no longer asks.
    EXPECT_TRUE(context.shouldClearAllBuffers());
    EXPECT_EQ(node->getBeatTimes()[0], 16 * QUARTER);
    chunk(1000);
    EXPECT_FALSE(context.shouldClearAllBuffers());
    // A queued launch is not taken while rendering.
    message(TransportNode::SET_QUEUED_ARRANGER_LAUNCH_POSITION,
            (new engine::Arguments())->addDouble(2.0)->addBool(false));
    chunk(1000);
    EXPECT_FALSE(context.hasTransportJumped());
    EXPECT_EQ(reports(), (std::vector<Report>{{TransportNode::REPORT_PLAYBACK_START_TIME, 16 * QUARTER}}));

    // Ends playing and moves both the position and the next start to the given beat. The chunk
    // that follows shows it as a stop and a jump, and nothing is reported.
    node->endRendering(20 * QUARTER);
    EXPECT_FALSE(node->isPlaying());
    EXPECT_FALSE(node->isRendering());
    EXPECT_EQ(node->getBeatTime(), 20 * QUARTER);
    EXPECT_EQ(node->getPlaybackStartPosition(), 20 * QUARTER);
    chunk(1000);
    EXPECT_TRUE(context.isTransportStop());
    EXPECT_FALSE(context.shouldClearAllBuffers()) << "the chunk of the stop does not clear";
    EXPECT_TRUE(context.hasTransportJumped());
    EXPECT_EQ(node->getBeatTimes()[999], 20 * QUARTER);
    EXPECT_TRUE(reports().empty());
}

TEST_F(TransportNodeTest, AQueuedLaunchJumpsAtOnceOrAtTheNextTickBoundaryAndEndsTheRecording) {
    // Every sixteenth is on the launch grid.
    mvr::core::MavroDocumentNode::setLaunchQuantization(mvr::core::LAUNCH_QUANTIZATION_SIXTEENTH);
    struct Case {
        bool quantized;
        int64_t jumpSample; // counted from the start
    };
    // Quantized: the boundary 1.75 quarters before the target, at 0.25 quarters = sample 6000, is crossed
    // by the step of sample 5999.
    for (Case c : {Case{false, 0}, Case{true, 5999}}) {
        SCOPED_TRACE(c.quantized);
        build();
        // The sample count belongs to the fixture and goes on over build(), so it is set back for
        // the second case to be counted from 0 as well.
        samples = 0;
        settle();
        message(TransportNode::SET_RECORD, boolArgument(true));
        message(TransportNode::SET_WRITE_ARRANGER_AUTOMATION, boolArgument(true));
        node->transportStarted();
        chunk(512);
        reports();
        message(TransportNode::SET_QUEUED_ARRANGER_LAUNCH_POSITION,
                (new engine::Arguments())->addDouble(2.0)->addBool(c.quantized));
        EXPECT_EQ(node->getQueuedLaunchPosition(), 2 * QUARTER);
        int64_t first = 0;
        do {
            first = chunk(1024) - 64;
        } while (!context.hasTransportJumped() && first < 20000);
        ASSERT_TRUE(context.hasTransportJumped());
        int64_t const at = c.quantized ? c.jumpSample : 0;
        // Unquantized, the jump is on sample 0 of the chunk after the message. Quantized, it falls
        // in the chunk that begins at 5632, at its sample 367, which makes 5999.
        EXPECT_EQ(first + context.getTransportJumpedAt(), c.quantized ? at : first);
        EXPECT_EQ(context.getJumpTo(), 2 * QUARTER);
        EXPECT_EQ(node->getBeatTimes()[context.getTransportJumpedAt()], 2 * QUARTER);
        // The recording ends on the sample of the jump itself, so nothing from the new position is
        // recorded into the old take.
        EXPECT_EQ(context.getRecordingWasStoppedAt(), context.getTransportJumpedAt());
        EXPECT_FALSE(context.isRecording());
        EXPECT_FALSE(context.getWriteArrangerAutomation());
        // NO_BEAT_TIME means that no launch is queued. The jump uses the position up, so it cannot
        // happen a second time.
        EXPECT_EQ(node->getQueuedLaunchPosition(), TransportNode::NO_BEAT_TIME);
        // The order is part of the check: the jump is reported first, then the ends of recording
        // and of automation writing that it causes.
        EXPECT_EQ(reports(), (std::vector<Report>{{TransportNode::REPORT_JUMPED_TO_QUEUED_POSITION, 0},
                                                  {TransportNode::REPORT_RECORD, 0},
                                                  {TransportNode::REPORT_WRITE_ARRANGER_AUTOMATION, 0}}));
    }
    // The setting is static and would otherwise leave the sixteenth grid to later tests.
    mvr::core::MavroDocumentNode::setLaunchQuantization(mvr::core::LAUNCH_QUANTIZATION_BAR);
}

TEST_F(TransportNodeTest, MessagesSetTheirFieldsAndTheContextShowsThem) {
    build();
    settle();
    message(TransportNode::SET_OVERDUB_WHEN_RECORDING, boolArgument(true));
    message(TransportNode::SET_OVERDUB_PLAYING_LAUNCHER_CLIPS, boolArgument(true));
    message(TransportNode::SET_LOOP_START_TIME_IN_SECONDS, engine::Arguments::createWithDouble(1.5));
    message(TransportNode::SET_WRITE_CLIP_LAUNCHER_AUTOMATION, boolArgument(true));
    EXPECT_EQ(node->getLoopStartTime(), 1.5);

    struct ModeCase {
        int ordinal;
        int published;
    };
    // Ordinals 0 to 2 pass through unchanged. Those outside the enumeration, 3 and -1, are
    // published as 0, so the context never holds an unknown mode.
    for (ModeCase c : {ModeCase{0, 0}, ModeCase{1, 1}, ModeCase{2, 2}, ModeCase{3, 0}, ModeCase{-1, 0}}) {
        message(TransportNode::SET_AUTOMATION_WRITE_MODE, engine::Arguments::createWithInt(c.ordinal));
        chunk(64);
        EXPECT_EQ(int(context.getAutomationWriteMode()), c.published) << "ordinal " << c.ordinal;
        EXPECT_EQ(mvr::core::convertAutomationWriteMode(c.ordinal), c.published);
    }
    EXPECT_TRUE(context.isOverdubbingWhenRecording());
    EXPECT_TRUE(context.isOverdubbingPlayingLauncherClips());
    EXPECT_FALSE(context.getWriteClipLauncherAutomation()) << "written only while playing";
    node->transportStarted();
    chunk(64);
    // The message came while the transport was stopped. The node kept the value, and the start
    // alone makes it visible.
    EXPECT_TRUE(context.getWriteClipLauncherAutomation());

    struct SourceCase {
        unsigned int id;
        int32_t source;
    };
    for (SourceCase c : {SourceCase{TransportNode::SYNCHRONIZE_TO_MIDI_CLOCK_BEAT, TransportNode::SYNC_MIDI_CLOCK},
                         SourceCase{TransportNode::SYNCHRONIZE_TO_ABLETON_LINK, TransportNode::SYNC_ABLETON_LINK},
                         SourceCase{TransportNode::SYNCHRONIZE_TO_HOST, TransportNode::SYNC_HOST}}) {
        message(c.id);
        EXPECT_EQ(node->getSyncSource(), c.source) << "message " << c.id;
    }

    message(TransportNode::SET_RENDERING, boolArgument(true));
    EXPECT_TRUE(node->isRendering());
    chunk(64);
    EXPECT_TRUE(context.shouldClearAllBuffers());
}

TEST_F(TransportNodeTest, IdsThatAreNotTheNodesChangeNothing) {
    build();
    settle();
    // All of them carry `true`, so an id wrongly handled as one of the flag messages would show as
    // playing, recording or armed.
    for (unsigned int id : {5u, 6u, 7u, 10u, 11u, 23u, 27u, 0x10000000u}) {
        message(id, boolArgument(true));
        EXPECT_FALSE(node->isPlaying()) << id;
        EXPECT_FALSE(node->isRecording()) << id;
        EXPECT_FALSE(node->isRecordArmed()) << id;
        EXPECT_EQ(node->getBeatTime(), 0) << id;
    }
    EXPECT_TRUE(reports().empty());
}

TEST_F(TransportNodeTest, TheBeatTimeStepKeepsTheCallersRoundingMode) {
    build();
    // The rounding mode belongs to the thread and not to the call. Code that changes it for its
    // own arithmetic has to restore what it found, not simply set the default, and an unusual mode
    // makes the difference visible.
    std::fesetround(FE_UPWARD);
    chunk(64);
    EXPECT_EQ(std::fegetround(), FE_UPWARD);
    // Puts back the usual mode, since the following tests run on the same thread and compare
    // floating-point results.
    std::fesetround(FE_TONEAREST);
}

} // namespace
