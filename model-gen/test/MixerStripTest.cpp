// The fader strip: the model's messages and send children, the mute and solo logic over every input
// combination, the sends' taps and mute, sleeping while silent, and the output alignment delay.
#include "model-gen/mavro_core/ChannelBase.h"
#include "model-gen/mavro_core/SendModuleClass.h"
#include "model-gen/mavro_core/TrackGroupClass.h"
#include "model-gen/mavro_core/TrackMixerModuleClass.h"
#include "model-gen/test/ComponentTestSupport.h"
#include "model-gen/test/ModelTestSupport.h"
#include "src/main/cpp/core/Arguments.h"
#include "src/main/cpp/dsp/AudioBuffer.h"
#include "src/main/cpp/port/AudioOutport.h"
#include "src/main/cpp/processor/FixedDelayProcessor.h"
#include "src/main/cpp/test/EngineTestSupport.h"
#include "src/main/cpp/test/RealtimeAllocationHook.h"
#include "src/main/model-cpp/track/DeviceChainMixerModuleNode.h"
#include "src/main/model-cpp/track/MixerModuleNode.h"
#include "src/main/model-cpp/track/SendModule.h"
#include "src/main/model-cpp/track/SendModuleNode.h"
#include "src/main/model-cpp/track/TrackMixerModule.h"
#include "src/main/model-cpp/track/TrackMixerModuleNode.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using componenttest::Journal;
using mvr::core::MixerModuleNode;
using mvr::core::SendModuleNode;
using mvr::core::TrackMixerModuleNode;

// Both test engines and the source outport are built with this size, and level() uses it to find
// the last frame of a block, so the three have to agree.
constexpr unsigned BLOCK = 256;

// ---- model side ----

// A strip node that writes the messages and child changes it receives.
class JournalingStripNode : public mvr::core::ComponentNodeWithChildren {
public:
    // The node carries nothing out, it just writes. The journal is a raw pointer that it does not
    // own, so the journal has to outlive the node.
    JournalingStripNode(mvr::core::EngineObject const* object, Journal* journal)
        : ComponentNodeWithChildren(object), mJournal(journal) {}
    // Slot 0 alone is written: a bool as true or false, any other type through getInt. A message
    // that carries more still gives a short entry, such as "message 1 64" for a send's alignment
    // delay. Without arguments the entry ends in a blank.
    void onMessage(unsigned int message, engine::Arguments const* arguments) override {
        std::string value;
        if (arguments != nullptr && arguments->getCount() > 0)
            value = arguments->getSlotType(0) == engine::Arguments::BOOL ? (arguments->getBool(0) ? "true" : "false")
                                                                         : std::to_string(arguments->getInt(0));
        mJournal->push_back("message " + std::to_string(message) + " " + value);
    }
    // The child itself is left out of the entry, so a test that cares which child moved has to
    // compare the model's list or the nodes.
    void doAddChildNode(unsigned int type, EngineObjectNode*, size_t index) override {
        mJournal->push_back("add " + std::to_string(type) + " at " + std::to_string(index));
    }
    void doRemoveChildNode(unsigned int type, EngineObjectNode*, size_t index) override {
        mJournal->push_back("remove " + std::to_string(type) + " at " + std::to_string(index));
    }
    void doClearChildNodes(unsigned int type) override { mJournal->push_back("clear " + std::to_string(type)); }

private:
    Journal* mJournal;
};

// The code under test is the real mixer. Overriding the node creation alone puts the journal at
// the far end of the queue, so an entry shows that a change was both queued and applied.
class JournalingMixer : public mvr::core::TrackMixerModule {
public:
    explicit JournalingMixer(Journal* journal) : mJournal(journal) {}
    mvr::core::EngineObjectNode* doCreateNode() override { return new JournalingStripNode(this, mJournal); }

private:
    Journal* mJournal;
};

class JournalingSend : public mvr::core::SendModule {
public:
    explicit JournalingSend(Journal* journal) : mJournal(journal) {}
    mvr::core::EngineObjectNode* doCreateNode() override { return new JournalingStripNode(this, mJournal); }

private:
    Journal* mJournal;
};

// Mixer and sends write to separate journals, so a send's own messages never mix with the child
// changes of the strip. The journals are declared before the mixer and are therefore destroyed
// after it.
class MixerModel : public componenttest::NodeChangeFixture {
protected:
    // Tests compare the whole journal without clearing it first, so building the node of a mixer
    // without sends must write no entry.
    void SetUp() override {
        NodeChangeFixture::SetUp();
        mixer = componenttest::makeJournaling<JournalingMixer>(&journal);
        change([&] { mixer->createEngineObjectNodeHierarchy(); });
    }
    // The node is given up inside a change like every other node change here, and idle() lets the
    // manager finish with it before the base fixture is taken down.
    void TearDown() override {
        change([&] { mixer->deleteEngineObjectNode(); });
        idle();
        NodeChangeFixture::TearDown();
    }
    // Adding also makes the send's node when it has none. The returned pointer keeps the send
    // alive after it has left the mixer, and the test then has to delete that node itself.
    base::core::SmartPtr<JournalingSend> addSend(uint64_t index) {
        auto send = componenttest::makeJournaling<JournalingSend>(&sendJournal);
        change([&] { mixer->doAddSend(send.get(), index); });
        return send;
    }

    engine::test::TestEngine engine{BLOCK};
    Journal journal;
    Journal sendJournal;
    base::core::SmartPtr<JournalingMixer> mixer;
};

// Setting -7 twice has to give two equal entries, so a setter that skips unchanged values would
// fail here. The negative delay is also stored as given: the model does not clamp it.
TEST_F(MixerModel, EverySetSendsItsMessageAlsoWhenTheValueIsUnchanged) {
    change([&] {
        mixer->doSetOutputAlignmentCompensationDelay(-7);
        mixer->doSetOutputAlignmentCompensationDelay(-7);
        mixer->doSetSolo(false);
        mixer->doSetSolo(true);
        mixer->doSetMutedBySoloInPlace(false);
    });
    EXPECT_EQ(journal, (Journal{"message 0 -7", "message 0 -7", "message 1 false", "message 1 true",
                                "message 2 false"}));
    EXPECT_EQ(mixer->getOutputAlignmentCompensationDelay(), -7);
    EXPECT_TRUE(mixer->getSolo());
}

// The active flag changes in the model alone: the journal ends with the delay's entry although
// doSetIsActive follows it.
TEST_F(MixerModel, SendsSendTheirTwoMessagesAndNothingForIsActive) {
    auto send = addSend(0);
    change([&] { send->createEngineObjectNodeHierarchy(); });
    change([&] {
        send->doSetPreFaderResult(true);
        send->doSetPreFaderResult(true);
        send->doSetOutputAlignmentCompensationDelay(64);
        send->doSetIsActive(false);
    });
    EXPECT_EQ(sendJournal, (Journal{"message 0 true", "message 0 true", "message 1 64"}));
    EXPECT_FALSE(send->getIsActive());
    // The send leaves the list before its node is deleted, so the strip never holds a child that
    // is gone. With false the removal leaves the node to the test, which deletes it in a second
    // change.
    change([&] { mixer->doRemoveSend(send.get(), 0, false); });
    change([&] { send->deleteEngineObjectNode(); });
}

// The send's alignment delay carries its new line in the message: where the change is applied (the audio
// thread) nothing is allocated or freed, also when the line goes away at 0 and comes back.
TEST_F(MixerModel, ASendsAlignmentDelayChangeAllocatesAndFreesNothingWhereItIsApplied) {
    // A real send is needed here, as the journaling node has no delay processor to inspect.
    auto send = componenttest::make<mvr::core::SendModule>(mvr::core::SendModuleClass::getInstance());
    change([&] { mixer->doAddSend(send.get(), 0); });
    auto* node = dynamic_cast<mvr::core::SendModuleNode*>(send->getNode());
    ASSERT_NE(node, nullptr);
    // The order covers each transition: a first line, one line replaced by another, a line taken
    // away at 0, a new one where there was none, and one taken away by a negative delay.
    for (int delay : {300, 64, 0, 300, -5}) {
        SCOPED_TRACE(delay);
        // The change is queued here and applied by the explicit processQueue() below. This keeps
        // whatever the model side allocates out of the counted stretch.
        commit([&] { send->doSetOutputAlignmentCompensationDelay(delay); });
        enginetest::startCountingAllocations();
        manager.processQueue();
        EXPECT_EQ(enginetest::stopCountingAllocations(), 0);
        EXPECT_EQ(enginetest::countedFrees(), 0);
        idle(); // the replaced line is freed here
        // The delay is reported as it was set, so -5 reads back as -5, while a line exists just
        // for values above 0.
        EXPECT_EQ(node->getOutputDelay().getDelay(), delay);
        EXPECT_EQ(node->getOutputDelay().hasDelayLine(), delay > 0);
    }
    change([&] { mixer->doRemoveSend(send.get(), 0, false); });
    change([&] { send->deleteEngineObjectNode(); });
    idle();
}

TEST_F(MixerModel, SendNodesFollowTheListAndClearingClearsTheNodesChildren) {
    auto a = addSend(0);
    auto b = addSend(1);
    auto c = addSend(2);
    EXPECT_EQ(journal, (Journal{"add 0 at 0", "add 0 at 1", "add 0 at 2"}));
    ASSERT_NE(a->getNode(), nullptr);
    journal.clear();
    // Removing the first of three moves the others down, so b is found at 0 and c at 1 afterwards.
    change([&] { mixer->doRemoveSend(a.get(), 0, false); });
    EXPECT_EQ(journal, (Journal{"remove 0 at 0"}));
    EXPECT_EQ(mixer->getSendAt(0), b.get());
    EXPECT_EQ(mixer->getSendAt(1), c.get());
    journal.clear();
    // Clearing reaches the node as one entry and not as two removals. The three sends are still
    // held by the test, which deletes their nodes at the end.
    change([&] { mixer->doClearSends(); });
    EXPECT_EQ(journal, (Journal{"clear 0"}));
    EXPECT_EQ(mixer->getSendCount(), 0u);
    // An empty list clears nothing.
    journal.clear();
    change([&] { mixer->doClearSends(); });
    EXPECT_TRUE(journal.empty());
    for (auto* send : {a.get(), b.get(), c.get()})
        change([&] { send->deleteEngineObjectNode(); });
}

TEST_F(MixerModel, ASendThatHasANodeKeepsIt) {
    auto send = componenttest::makeJournaling<JournalingSend>(&sendJournal);
    mvr::core::EngineObjectNode* before = nullptr;
    change([&] { before = send->createEngineObjectNodeHierarchy(); });
    // The add is queued as usual, but with the node that was made beforehand. A second node would
    // leave the first without an owner in the model.
    change([&] { mixer->doAddSend(send.get(), 0); });
    EXPECT_EQ(send->getNode(), before);
    EXPECT_EQ(journal, (Journal{"add 0 at 0"}));
    change([&] { mixer->doRemoveSend(send.get(), 0, false); });
    change([&] { send->deleteEngineObjectNode(); });
}

TEST(ChannelModel, DefaultsAndACloneKeepThePersistentMembersOnly) {
    modeltest::registeredModel(); // before the first class definition is asked for
    auto group = modeltest::withDefaults<mvr::core::ChannelBase>(mvr::core::TrackGroupClass::getInstance());
    ASSERT_NE(group.get(), nullptr);
    EXPECT_TRUE(group->getActive());
    EXPECT_EQ(group->getCompensationLatencyInSamples(), 0);
    EXPECT_EQ(group->getFilterNoteChannel(), -1);
    EXPECT_EQ(group->getOverrideNoteChannel(), 0);
    EXPECT_EQ(modeltest::text(group->getDisplayedTitle()), "");
    // Each value set here differs from the default checked above, so a member that the clone loses
    // shows up as its default.
    group->doSetActive(false);
    group->doSetFilterNoteChannel(3);
    group->doSetOverrideNoteChannel(15);
    group->doSetCompensationLatencyInSamples(512);
    group->doSetDisplayedTitle(base::core::String("Drums"));
    // clone() hands back a temporary owner. The new pointer takes its own hold on the object
    // within the same statement, before that temporary goes away.
    auto clone = base::core::SmartPtr<mvr::core::ChannelBase>(
            dynamic_cast<mvr::core::ChannelBase*>(group->clone().get()));
    ASSERT_NE(clone.get(), nullptr);
    EXPECT_FALSE(clone->getActive());
    EXPECT_EQ(clone->getFilterNoteChannel(), 3);
    EXPECT_EQ(clone->getOverrideNoteChannel(), 15);
    // Latency and title are not persistent: 512 and "Drums" stay with the original, and the clone
    // starts from 0 and an empty title.
    EXPECT_EQ(clone->getCompensationLatencyInSamples(), 0);
    EXPECT_EQ(modeltest::text(clone->getDisplayedTitle()), "");
}

// ---- node side ----

std::unique_ptr<engine::Arguments> boolArgument(bool value) {
    // The caller's temporary owns the arguments until the end of the statement, which covers the
    // onMessage call they are passed to as a raw pointer.
    return std::unique_ptr<engine::Arguments>(engine::Arguments::createWithBool(value));
}

// A strip without model objects fed by a constant stereo signal of 1, volume 1 and pan 0, with one send
// at full amount.
class Strip : public ::testing::Test {
protected:
    // Replaces any strip built before, so one test can go through several. The source is written
    // compressed, one stereo frame standing for the whole block. The send gets its amount before
    // it is added, and adding it connects it to the strip's taps.
    void build(bool trackMixer) {
        if (trackMixer) {
            auto* track = new TrackMixerModuleNode(nullptr);
            trackNode = track;
            node.reset(track);
        } else {
            node.reset(new MixerModuleNode(nullptr));
        }
        node->init();
        node->afterInit();
        float const one[2] = {1.0f, 1.0f};
        source.getBuffer()->afterCompressedWrite<2>(one);
        node->connectInport(0, &source);
        node->getVolumeNode().setCurrentValue(1.0f);
        send = new SendModuleNode(nullptr);
        send->init();
        send->getAmountNode().setCurrentValue(1.0f);
        node->addChildNode(MixerModuleNode::SENDS, send, 0);
    }
    // Mute is a value node, whose new value takes effect when the strip is processed, while the
    // two solo inputs arrive as messages. None of them is heard before run().
    void set(bool mute, bool solo, bool mutedBySolo) {
        node->getMuteNode().setBooleanValue(mute);
        node->onMessage(MixerModuleNode::SET_SOLO, boolArgument(solo).get());
        node->onMessage(MixerModuleNode::SET_MUTED_BY_SOLO_IN_PLACE, boolArgument(mutedBySolo).get());
    }
    // Enough blocks for every fade to end.
    void run(int blocks = 6) {
        // Each round is a new iteration of the context. Six blocks of 256 frames at 44100 Hz are
        // 1536 frames, about 35 ms.
        for (int i = 0; i < blocks; ++i) {
            engine.context()->incrementIteration();
            node->process(engine.context());
        }
    }
    // Reads the left channel. A compressed buffer holds one frame for the whole block, otherwise
    // the last frame is taken, at index 2 * 255 = 510, where a fade within the block has got
    // furthest.
    static float level(engine::Outport* port) {
        engine::AudioBuffer const* buffer = static_cast<engine::AudioOutport*>(port)->getBuffer();
        return buffer->isCompressed() ? buffer->data()[0] : buffer->data()[2 * (BLOCK - 1)];
    }
    // The last record is the value in force at the end of the block. There has to be at least one
    // record, so this is called after the strip has run.
    bool effectiveMute() {
        auto const* events = static_cast<engine::EventOutport*>(node->getOutport(2))->getEventBuffer();
        return static_cast<engine::BoolEvent const*>(events->getRecord(events->getCount() - 1u))->value;
    }

    engine::test::TestEngine engine{BLOCK, 44100};
    // Declared before the node, so the node that is connected to it is destroyed first.
    engine::AudioOutport source{BLOCK, 2};
    std::unique_ptr<MixerModuleNode> node;
    // Set by build(true) alone; it points at the strip that node owns.
    TrackMixerModuleNode* trackNode = nullptr;
    SendModuleNode* send = nullptr;
};

TEST_F(Strip, MuteLogicFollowsItsTruthTablesAndSendsFollowTheMuteAtomOnly) {
    // Three kinds of strip times eight input combinations: -1 is the plain mixer without a cue
    // input, 0 and 1 are the track mixer with solo as cue off and on. In the bits, a is mute, b
    // solo and c muted by solo.
    for (int soloAsCue = -1; soloAsCue <= 1; ++soloAsCue) {
        for (unsigned bits = 0; bits < 8; ++bits) {
            bool const a = bits & 1, b = bits & 2, c = bits & 4;
            std::unique_ptr<engine::BoolAttributeProcessor> cue;
            if (soloAsCue < 0) {
                build(false);
            } else {
                build(true);
                cue = engine::createProcessor<engine::BoolAttributeProcessor>(engine::portList(),
                                                                              engine::portList(25));
                cue->setValue(soloAsCue == 1);
                cue->configureProcessFunc();
                trackNode->connectSoloAsCueProcessor(cue.get());
            }
            // A track strip starts at rest without a process function, so without this call the
            // rounds below would process nothing.
            node->setHasRelevantAudioInput(true);
            set(a, b, c);
            // The cue processor runs ahead of the strip in each round, so that its value is there
            // when the strip works out the mute.
            for (int i = 0; i < 6; ++i) {
                if (cue)
                    cue->process(engine.context());
                run(1);
            }
            bool const d = soloAsCue == 1;
            // Solo normally overrides both mutes, but not when it is a cue. With mute and solo set
            // (bits 3) the strip sounds with cue off, as !b and d are both false, and is muted
            // with cue on.
            bool const muted = soloAsCue < 0 ? !b && (a || c) : (!b || d) && (a || c);
            SCOPED_TRACE("solo as cue " + std::to_string(soloAsCue) + " inputs " + std::to_string(bits));
            EXPECT_EQ(effectiveMute(), muted);
            EXPECT_EQ(level(node->getOutport(1)), muted ? 0.0f : 1.0f);
            EXPECT_EQ(level(node->getOutport(0)), muted ? 0.0f : 1.0f);
            // The send looks at the mute alone. With just muted by solo set (bits 4) the strip is
            // silent and its send still sounds at 1; with mute and solo set it is the other way
            // round unless solo is a cue.
            EXPECT_EQ(level(send->getOutport(0)), a ? 0.0f : 1.0f);
        }
    }
}

TEST_F(Strip, APreFaderSendSoundsWithTheFaderDown) {
    build(false);
    node->setHasRelevantAudioInput(true);
    // With the fader at 0 a send that taps behind it gets nothing, whatever its amount. After the
    // message the same send reads the signal in front of the fader: 1 at full amount gives 1.
    node->getVolumeNode().setCurrentValue(0.0f);
    run();
    EXPECT_EQ(level(node->getOutport(1)), 0.0f);
    EXPECT_EQ(level(send->getOutport(0)), 0.0f);
    send->onMessage(SendModuleNode::SET_PRE_FADER, boolArgument(true).get());
    run();
    EXPECT_EQ(level(send->getOutport(0)), 1.0f);
}

TEST_F(Strip, PreFaderMessageBeforeTheTapsOnlyStoresTheFlag) {
    engine::test::TestEngine local{BLOCK, 44100};
    SendModuleNode lone(nullptr);
    lone.init();
    // The message comes while neither inport is connected, so there is no tap to switch to yet.
    lone.onMessage(SendModuleNode::SET_PRE_FADER, boolArgument(true).get());
    EXPECT_TRUE(lone.isPreFader());
    EXPECT_FALSE(lone.getOutputDelay().getInport(0)->isConnected());
    // A pre-fader send does not read inport 1, so its delay stays unconnected until inport 0
    // arrives, and then takes its input straight from that source.
    lone.connectInport(1, &source);
    EXPECT_FALSE(lone.getOutputDelay().getInport(0)->isConnected());
    lone.connectInport(0, &source);
    EXPECT_EQ(lone.getOutputDelay().getInport(0)->getConnected(), &source);
}

TEST_F(Strip, ASilentStripRestsItsValueNodesAndASendAddedMeanwhile) {
    build(true);
    EXPECT_FALSE(node->getVolumeNode().isProcessing());
    EXPECT_FALSE(node->getPanNode().isProcessing());
    EXPECT_FALSE(send->getAmountNode().isProcessing());
    EXPECT_FALSE(node->getProcessFunc().hasFunction());
    // Joining a resting strip has to put the new send to rest as well; otherwise its amount node
    // would go on processing until the strip next woke and slept.
    auto* late = new SendModuleNode(nullptr);
    late->init();
    node->addChildNode(MixerModuleNode::SENDS, late, 1);
    EXPECT_FALSE(late->getAmountNode().isProcessing());
    node->setHasRelevantAudioInput(true);
    EXPECT_TRUE(node->getVolumeNode().isProcessing());
    EXPECT_TRUE(late->getAmountNode().isProcessing());
    EXPECT_TRUE(node->getProcessFunc().hasFunction());
    // The value nodes rest at once, without a block being run. The strip's process function can
    // outlast this call, as the next test shows.
    node->setHasRelevantAudioInput(false);
    EXPECT_FALSE(late->getAmountNode().isProcessing());
    EXPECT_FALSE(node->getPanNode().isProcessing());
}

// The track stops a strip whose input fell quiet; the strip and its sends run that one quiet block
// more, so that nothing reading their outports hears the last block that sounded again and again.
TEST_F(Strip, AStripAndItsSendsEndOnSilenceWhenTheirInputStopsBeingRelevant) {
    build(true);
    node->setHasRelevantAudioInput(true);
    run();
    // Both outports have to hold sound first, or the zeros at the end would prove nothing.
    ASSERT_EQ(level(node->getOutport(1)), 1.0f);
    ASSERT_EQ(level(send->getOutport(0)), 1.0f);
    float const quiet[2] = {0.0f, 0.0f};
    source.getBuffer()->afterCompressedWrite<2>(quiet);
    node->setHasRelevantAudioInput(false);
    // The call does not drop the function yet: one more block is needed to write the silence of
    // the source into the outports. Three blocks then cover that one and show that nothing brings
    // the sound back.
    EXPECT_TRUE(node->getProcessFunc().hasFunction());
    run(3);
    EXPECT_FALSE(node->getProcessFunc().hasFunction());
    EXPECT_FALSE(send->getProcessFunc().hasFunction());
    for (unsigned int outport : {0u, 1u})
        EXPECT_EQ(level(node->getOutport(outport)), 0.0f) << "outport " << outport;
    EXPECT_EQ(level(send->getOutport(0)), 0.0f);
}

TEST_F(Strip, AlignmentDelayOfZeroOrLessRemovesTheLineAndOutportOneIsNeverDelayed) {
    build(false);
    node->setHasRelevantAudioInput(true);
    // 300 frames are more than a block of 256, so the signal would reach outport 0 at frame 44 of
    // the second block and the first block is silent there. Outport 1 is taken ahead of the delay
    // and sounds at once.
    node->onMessage(MixerModuleNode::SET_OUTPUT_ALIGNMENT_DELAY,
                    std::unique_ptr<engine::Arguments>(engine::Arguments::createWithInt(300)).get());
    EXPECT_TRUE(node->getOutputDelay().hasDelayLine());
    run(1);
    EXPECT_EQ(level(node->getOutport(1)), 1.0f);
    auto const* delayed = static_cast<engine::AudioOutport*>(node->getOutport(0))->getBuffer();
    EXPECT_EQ(delayed->data()[0], 0.0f);
    // 0 removes the existing line and -5 arrives when there is none. In both cases outport 0
    // carries the signal within one block.
    for (int delay : {0, -5}) {
        node->onMessage(MixerModuleNode::SET_OUTPUT_ALIGNMENT_DELAY,
                        std::unique_ptr<engine::Arguments>(engine::Arguments::createWithInt(delay)).get());
        EXPECT_FALSE(node->getOutputDelay().hasDelayLine());
        run(1);
        EXPECT_EQ(level(node->getOutport(0)), 1.0f);
    }
}

TEST_F(Strip, ANestedChainInAMutedTrackMutesItsSendsThoughItsOwnMuteIsOff) {
    build(true);
    mvr::core::DeviceChainMixerModuleNode chain(nullptr);
    chain.init();
    chain.afterInit();
    chain.connectInport(0, &source);
    chain.getVolumeNode().setCurrentValue(1.0f);
    auto* chainSend = new SendModuleNode(nullptr);
    chainSend->init();
    chainSend->getAmountNode().setCurrentValue(1.0f);
    chain.addChildNode(MixerModuleNode::SENDS, chainSend, 0);
    chain.setHasRelevantAudioInput(true);
    // Hands the chain the track's mute as a second reason to mute its sends. The chain's own mute
    // is never set in this test.
    chain.assignToTrackMute(node.get());
    auto lastValue = [](engine::Processable* part) {
        auto const* events = static_cast<engine::EventOutport*>(part->getOutport(0))->getEventBuffer();
        return static_cast<engine::BoolEvent const*>(events->getRecord(events->getCount() - 1u))->value;
    };
    for (bool trackMuted : {false, true}) {
        node->getMuteNode().setBooleanValue(trackMuted);
        // Of the track just the mute node is processed, and before the chain, so that the chain
        // reads the value of the same block.
        for (int i = 0; i < 6; ++i) {
            engine.context()->incrementIteration();
            node->getMuteNode().process(engine.context());
            chain.process(engine.context());
        }
        EXPECT_EQ(lastValue(chain.getEffectiveSendMute()), trackMuted);
        EXPECT_EQ(level(chainSend->getOutport(0)), trackMuted ? 0.0f : 1.0f);
        // The chain's own strip is not muted by the track.
        EXPECT_EQ(level(chain.getOutport(1)), 1.0f);
    }
}

} // namespace
