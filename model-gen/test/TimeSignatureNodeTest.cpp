// The document's time signature in a running document: a change from the model is recorded at the master
// track's recorder, the attached automation decides while it plays, and launched clips' signatures are
// announced on the node's outport at their position, where the transport reads them.
#include "model-gen/mavro_core/TimeSignatureValueAtomClass.h"
#include "model-gen/mavro_core/TrackClass.h"
#include "model-gen/mavro_core/TrackGroupClass.h"
#include "model-gen/mavro_core/TrackRecorderClass.h"
#include "model-gen/mavro_core/ValueAtomClass.h"
#include "model-gen/test/ComponentTestSupport.h"
#include "model-gen/test/DocumentRootNodeTestSupport.h"
#include "model-gen/test/SequencerTestSupport.h"
#include "model-gen/test/TransportTestSupport.h"
#include "src/main/cpp/NodeManager.h"
#include "src/main/cpp/core/Arguments.h"
#include "src/main/cpp/port/EventOutport.h"
#include "src/main/cpp/test/RealtimeAllocationHook.h"
#include "src/main/include/engine/event/Events.h"
#include "src/main/model-cpp/atoms/values/TimeSignatureValueAtom.h"
#include "src/main/model-cpp/atoms/values/TimeSignatureValueAtomNode.h"
#include "src/main/model-cpp/document/MavroDocumentNode.h"
#include "src/main/model-cpp/recording/TrackRecorder.h"
#include "src/main/model-cpp/recording/TrackRecorderNode.h"
#include "src/main/model-cpp/sequencer/DiscreteAutomationLaneSequencerChain.h"
#include "src/main/model-cpp/sequencer/TimeSignatureAutomationEventSequencerProcessor.h"
#include "src/main/model-cpp/timeline/ClipContentTimelineNode.h"
#include "src/main/model-cpp/timeline/InstrumentNoteClipEventNode.h"
#include "src/main/model-cpp/track/Track.h"
#include "src/main/model-cpp/track/TrackGroup.h"
#include "src/main/model-cpp/track/TrackNodes.h"
#include "src/main/model-cpp/transport/TransportNode.h"

#include <memory>
#include <vector>

namespace {

using base::core::SmartPtr;
using modeltest::setOne;
using mvr::core::TimeSignatureValueAtomNode;
using mvr::core::TrackRecorderNode;
using transporttest::QUARTER;

using SignatureChain =
    mvr::core::DiscreteAutomationLaneSequencerChain<mvr::core::TimeSignatureAutomationEventSequencerProcessor,
                                                    TimeSignatureValueAtomNode, engine::TimeSignature>;

// Number of samples in one run of the engine. The launch tests depend on it: a launch at sample
// 100 has to fall inside the chunk, and index 255 is its last sample.
constexpr uint32_t CHUNK = 256;

// Packs a signature into the single int that the atom, the messages and the events carry. The
// tests build their signatures here with the same third argument, so equal numerators and
// denominators give equal ints that can be compared directly.
int32_t signature(int numerator, int denominator) {
    return engine::TimeSignature::getTimeSignatureValue(numerator, denominator, 16);
}

// What the time-signature atom's node reported: message 0's five arguments.
struct Played {
    // The fields stand in the order of arguments 0 to 4, because onMessage fills this struct by
    // position in a braced list. Moving a field means moving its getter there too.
    int32_t value;
    engine::BeatTime start;
    int32_t measure, ticks;
    bool clip;
    bool operator==(Played const& o) const {
        return value == o.value && start == o.start && measure == o.measure && ticks == o.ticks && clip == o.clip;
    }
};

class JournallingSignature : public mvr::core::TimeSignatureValueAtom {
public:
    // Writes the report down first and then lets the base class handle the message as usual. A
    // report without arguments is still forwarded but leaves no entry, since there would be
    // nothing to read.
    void onMessage(unsigned int message, engine::Arguments const* arguments) override {
        if (message == TimeSignatureValueAtomNode::REPORT_SIGNATURE && arguments != nullptr)
            played.push_back({arguments->getInt(0), arguments->getBeatTime(1), arguments->getInt(2),
                              arguments->getInt(3), arguments->getBool(4)});
        TimeSignatureValueAtom::onMessage(message, arguments);
    }
    // Reports in the order of their delivery. The launch fixture empties it at the end of SetUp,
    // so a test there finds just what its own launches caused.
    std::vector<Played> played;
};

// A 4/4 document whose master track has a recorder; the engine runs its root node, so that the engine
// plays when its transport does.
class TimeSignatureNodeTest : public componenttest::NodeChangeFixture {
protected:
    // A fresh document (the nodes of an earlier one gone first) and its root node.
    void build(bool allowAutomation = true) {
        // A test may call this more than once. From here until they are assigned again below, root
        // and ts still hold the pointers of the previous build and must not be used.
        engine.setRootNode(nullptr);
        document = rootnodetest::newDocument(false);
        transport = transporttest::newTransport();
        atom = transporttest::signatureAtom<JournallingSignature>(signature(4, 4));
        // Set before the nodes exist, so that the time signature's node is created from an atom
        // that already has this setting. With false the recorder is present but gets no record of
        // a value change.
        mvr::core::ValueAtomClass::getInstance()->getAllowAutomationAttributeDefinition()->initValue(atom.get(),
                                                                                                     allowAutomation);
        setOne(transport.get(), "time_signature", atom.get());
        setOne(document.get(), "transport", transport.get());
        group = modeltest::withDefaults<mvr::core::TrackGroup>(mvr::core::TrackGroupClass::getInstance());
        master = modeltest::withDefaults<mvr::core::Track>(mvr::core::TrackClass::getInstance());
        // No fixture member holds the recorder. The temporary pointer lasts until the end of this
        // statement, and from then on the track's relationship is what keeps the recorder alive.
        setOne(
            master.get(), "track_recorder",
            modeltest::withDefaults<mvr::core::TrackRecorder>(mvr::core::TrackRecorderClass::getInstance(), 3).get());
        setOne(group.get(), "master_track", master.get());
        setOne(document.get(), "track_group", group.get());
        // The node is made from the document, so transport, track group and master track must be
        // in place by now. It is initialised before the engine gets it, and from then on it
        // belongs to the engine; the fixture keeps a plain pointer.
        root = new mvr::core::MavroDocumentNode(document.get());
        root->init();
        engine.setRootNode(root);
        ts = root->getTransport()->getTimeSignatureNode();
        // ASSERT_NE can stand only in a function returning void, which is why build() hands its
        // results over through members.
        ASSERT_NE(ts, nullptr);
    }
    void TearDown() override {
        // The nodes refer to model objects held by this fixture, so the engine lets go of them
        // before the base class tears down and before the members are destroyed.
        engine.setRootNode(nullptr);
        NodeChangeFixture::TearDown();
    }
    void chunk() { root->processf(engine.context()); }
    // Starts the transport and runs one chunk, after which the tests expect isPlaying() to be true
    // and the 4/4 signature to have been in force.
    void play() {
        root->getTransport()->transportStarted();
        chunk();
    }
    // Looked up from the current root at each call, so this and recorder() stay right after
    // another build(), whereas a pointer kept from before it does not.
    mvr::core::TrackNode* masterNode() const { return root->getTrackGroupNode()->getMasterTrack(); }
    TrackRecorderNode* recorder() const { return masterNode()->getTrackRecorder(); }
    // The cast is unchecked and relies on a time signature's chain being of this type. Callers
    // test the result for null before using it.
    SignatureChain* chain() const { return static_cast<SignatureChain*>(ts->getSequencerChain()); }
    // A change of the value from the application; its message is delivered as the audio thread would,
    // counting what that allocates.
    long changeValue(int32_t value) {
        // The model is altered with the manager current and a change open, and the manager is
        // taken away again before delivery. The node learns of the new value in processQueue(),
        // and the count brackets just that call, so allocations on the application's side do not
        // enter the result.
        mvr::core::NodeManager::setCurrent(&manager);
        manager.beginChange();
        atom->doSetValue(value);
        manager.endChange();
        mvr::core::NodeManager::setCurrent(nullptr);
        enginetest::startCountingAllocations();
        manager.processQueue();
        return enginetest::stopCountingAllocations();
    }

    // Declared before the engine because members are initialised in this order: the engine's
    // constructor needs the device, and on destruction the engine goes first.
    base::core::SmartPtr<rootnodetest::RecordingDevice> device{new rootnodetest::RecordingDevice(2)};
    rootnodetest::TestEngine engine{device.get(), CHUNK};
    SmartPtr<mvr::core::MavroDocument> document;
    SmartPtr<transporttest::JournallingTransport> transport;
    SmartPtr<JournallingSignature> atom;
    SmartPtr<mvr::core::TrackGroup> group;
    SmartPtr<mvr::core::Track> master;
    mvr::core::MavroDocumentNode* root = nullptr; // the engine's
    TimeSignatureValueAtomNode* ts = nullptr;
};

TEST_F(TimeSignatureNodeTest, TheMasterTrackHandsItsRecorderToTheSignature) {
    build();
    ASSERT_NE(recorder(), nullptr);
    EXPECT_EQ(ts->getMasterTrackNode(), masterNode());
    EXPECT_EQ(ts->getTrackRecorderNode(), recorder());
    // Taking the track away takes the recorder away as well: the signature's node has no recorder
    // apart from the one its master track gave it.
    ts->setMasterTrackNode(nullptr);
    EXPECT_EQ(ts->getTrackRecorderNode(), nullptr);
}

// A change from the model: one pending automation value change at the recorder, {new, old, the atom,
// position 0, kind}; while the engine plays with the attached chain's automation playing, the chain's
// playback mode decides which signature is in force (1: the played one stays, else the document's), and a
// manual override gives the document's in both.
TEST_F(TimeSignatureNodeTest, AModelChangeIsRecordedAndTheChainsPlaybackModeDecidesWhileItPlays) {
    struct Case {
        bool playing;
        uint8_t mode;
        bool override;
        TrackRecorderNode::PendingAutomationValueChangeType kind;
        // The document goes from 4/4 to 3/4 in each row, so 3 means that the document's new
        // signature is in force and 4 that the played one stayed.
        int numeratorInForce;
    };
    // While stopped, the mode does not matter and the record is a plain value change. While
    // playing, modes 1 and 2 turn it into an automated one, with or without an override. Just one
    // row keeps the old signature: playing, mode 1, no override.
    Case const cases[] = {
        {false, 0, false, TrackRecorderNode::VALUE_CHANGE, 3},
        {false, 1, false, TrackRecorderNode::VALUE_CHANGE, 3},
        {true, 0, false, TrackRecorderNode::VALUE_CHANGE, 3},
        {true, 1, false, TrackRecorderNode::AUTOMATED_VALUE_CHANGE, 4},
        {true, 2, false, TrackRecorderNode::AUTOMATED_VALUE_CHANGE, 3},
        {true, 1, true, TrackRecorderNode::AUTOMATED_VALUE_CHANGE, 3},
        {true, 2, true, TrackRecorderNode::AUTOMATED_VALUE_CHANGE, 3},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(testing::Message() << "playing " << c.playing << " mode " << int(c.mode) << " override "
                                        << c.override);
        // A new document for each row, so that a mode, an override or a 3/4 signature from the row
        // before cannot carry over.
        build();
        if (c.playing)
            play();
        ASSERT_EQ(root->isPlaying(), c.playing);
        ASSERT_NE(chain(), nullptr);
        // Set after the chunk that play() runs, and no further chunk follows before the change.
        // The outcome is thus decided when the message is delivered, not by more playback.
        chain()->setPlaybackMode(c.mode);
        if (c.override)
            ts->setManualOverride(true);
        ASSERT_EQ(ts->getManualOverride(), c.override);
        // Starting playback might leave records of its own, so the new one is found relative to
        // this count: it is the record at index `before`.
        size_t const before = recorder()->getPendingAutomationChangeCount();
        EXPECT_EQ(changeValue(signature(3, 4)), 0) << "the record allocates nothing";
        ASSERT_EQ(recorder()->getPendingAutomationChangeCount(), before + 1);
        TrackRecorderNode::PendingAutomationValueChange const& record = recorder()->getPendingAutomationChange(before);
        // The record holds the signature as a fraction: its 32 bits are read as an unsigned number
        // and divided by 4294967295, which is 2^32 - 1. That maps the int range onto 0 to 1, and
        // the cast to unsigned keeps a negative int from becoming a negative fraction.
        EXPECT_DOUBLE_EQ(record.newValue, double(uint32_t(signature(3, 4))) / 4294967295.0);
        EXPECT_DOUBLE_EQ(record.previousValue, double(uint32_t(signature(4, 4))) / 4294967295.0);
        EXPECT_EQ(record.atom, static_cast<mvr::core::ValueAtom*>(atom.get()));
        EXPECT_EQ(record.time, 0);
        EXPECT_EQ(record.type, c.kind);
        EXPECT_EQ(ts->getDocumentSignature().getNumerator(), 3);
        EXPECT_EQ(ts->getCurrentSignature().getNumerator(), c.numeratorInForce);
    }
}

TEST_F(TimeSignatureNodeTest, NoRecordWithoutAutomationOrWithoutARecorder) {
    // Automation is not allowed here, though the recorder is there: the count stays the same while
    // the signature still changes to 3/4.
    build(false);
    size_t const before = recorder()->getPendingAutomationChangeCount();
    changeValue(signature(3, 4));
    EXPECT_EQ(recorder()->getPendingAutomationChangeCount(), before);
    EXPECT_EQ(ts->getCurrentSignature().getNumerator(), 3);

    build();
    // Detaching the track from the signature's node leaves the recorder on its track, so its count
    // can still be read to show that nothing arrived. The 5/4 then proves that the change itself
    // went through.
    TrackRecorderNode* kept = recorder();
    size_t const count = kept->getPendingAutomationChangeCount();
    ts->setMasterTrackNode(nullptr);
    changeValue(signature(5, 4));
    EXPECT_EQ(kept->getPendingAutomationChangeCount(), count);
    EXPECT_EQ(ts->getCurrentSignature().getNumerator(), 5);
}

// A clip launched at sample 100 of 256: the launched signature is announced there on outport 0, and the
// transport has the old one for samples 0-99 and the clip's from 100.
class SignatureLaunchTest : public transporttest::TransportFixture {
protected:
    void SetUp() override {
        atom = transporttest::signatureAtom<JournallingSignature>(signature(4, 4));
        // The atom has to be in the transport before build() creates the node, since the
        // signature's node is then fetched from the transport's node.
        mvr::core::TransportClass::getInstance()->getTimeSignatureRelationshipDefinition()->initValue(transport.get(),
                                                                                                      atom.get());
        mvr::core::NodeManager::setCurrent(&manager);
        build();
        mvr::core::NodeManager::setCurrent(nullptr);
        ts = node->getTimeSignatureNode();
        ASSERT_NE(ts, nullptr);
        settle();
        node->transportStarted();
        // One running chunk puts 4/4 in force. Its reports are then delivered and thrown away, so
        // that the journal starts empty for the launch.
        chunk(CHUNK);
        manager.processNodeToComponentQueue();
        atom->played.clear();
    }
    // A chunk in the root node's order with a clip of this signature launched at sample `at`, on the
    // tick at beat `beat` (measure and beat of 4/4, tick 0); returns the allocations of the launch and the
    // transport's reading.
    long launchChunk(int32_t clipSignature, uint32_t at, engine::BeatTime beat) {
        // The clip's content node gets its signature through the same message the model would
        // send. Position, tick and clip are then handed to the signature's node as a launch in the
        // middle of the chunk.
        std::unique_ptr<engine::Arguments> value(engine::Arguments::createWithInt(clipSignature));
        content.node->onMessage(mvr::core::ClipContentTimelineNode::SET_TIME_SIGNATURE, value.get());
        clip.setClipContentTimeline(content.node.get());
        device.setLen(CHUNK);
        node->processf(&device, 0);
        node->applyContext(&device, &context, 0);
        // Splits the beat into measure and beat of 4/4, counted from 0: beat 8 gives measure 2,
        // beat 0, and beat 9 gives measure 2, beat 1.
        int64_t const beats = beat / QUARTER;
        engine::BeatTimeTick const tick(0, engine::DetailedBeatTime(beat, int32_t(beats / 4), uint16_t(beats % 4), 0),
                                        0.0f);
        enginetest::startCountingAllocations();
        // The position is passed shifted left by 8, so sample 100 becomes 25600, the time the
        // tests later find in the event.
        ts->onLaunchClip(&context, engine::time_fx1616(at << 8), &tick, &clip);
        // Has to follow the launch, because it is what carries the launched signature into the
        // context, where the tests read it sample by sample.
        node->modifyContextFromAutomationPlayback(&context);
        long const allocations = enginetest::stopCountingAllocations();
        return allocations;
    }
    // Kept apart from launchChunk() so that a test can look at the events and the context of the
    // chunk before it is closed. The node's report reaches the atom's journal in the second call.
    void endChunk() {
        node->afterProcess(&context);
        manager.processNodeToComponentQueue();
    }

    SmartPtr<JournallingSignature> atom;
    TimeSignatureValueAtomNode* ts = nullptr;
    sequencertest::ClipContent content{0, 4};
    mvr::core::InstrumentNoteClipEventNode clip{nullptr};
};

TEST_F(SignatureLaunchTest, ALaunchedSignatureIsAnnouncedAtItsPositionOnTheEventOutport) {
    auto const* outport = static_cast<engine::EventOutport const*>(ts->getOutport(0));
    EXPECT_EQ(ts->getOutport(2), outport) << "every index answers the event outport";
    EXPECT_EQ(outport->getEventBuffer()->getRecordSize(), sizeof(engine::TimeSignatureEvent));
    EXPECT_EQ(outport->getEventBuffer()->getCapacity(), 1024u);

    EXPECT_EQ(launchChunk(signature(3, 4), 100, 8 * QUARTER), 0) << "the launch and its event allocate nothing";
    ASSERT_EQ(outport->getEventBuffer()->getCount(), 1u);
    auto const* event = outport->getEventAt<engine::TimeSignatureEvent>(0);
    EXPECT_EQ(event->time, 100 << 8);
    EXPECT_EQ(event->signature.getValue(), signature(3, 4));
    EXPECT_EQ(event->signature.getStartTime(), 8 * QUARTER);
    // The samples on both sides of the change and at both ends of the chunk: 0 and 99 still have
    // 4/4, 100 and 255 have 3/4.
    for (unsigned i : {0u, 99u})
        EXPECT_EQ(context.getTimeSignatureAt(i)->getNumerator(), 4) << i;
    for (unsigned i : {100u, 255u})
        EXPECT_EQ(context.getTimeSignatureAt(i)->getNumerator(), 3) << i;
    endChunk();
    ASSERT_EQ(atom->played.size(), 1u);
    // Beat 8 of 4/4 opens measure 2 at tick 0, and the last field marks the signature as coming
    // from a clip.
    EXPECT_EQ(atom->played[0], (Played{signature(3, 4), 8 * QUARTER, 2, 0, true}));
    // The next chunk is 3/4 from its first sample.
    chunk(CHUNK);
    EXPECT_EQ(context.getTimeSignatureAt(0)->getNumerator(), 3);
}

TEST_F(SignatureLaunchTest, TheSignatureInForceOnItsBarLineIsNotAnnouncedAgainOneBeatOffItIs) {
    // Beat 8 is a bar line of the running 4/4, so the same signature starting there would change
    // neither the value nor the bars.
    EXPECT_EQ(launchChunk(signature(4, 4), 100, 8 * QUARTER), 0);
    EXPECT_EQ(ts->getEventCount(), 0u);
    endChunk();
    EXPECT_TRUE(atom->played.empty());

    // Again 4/4, but from beat 9 the bar lines would fall one beat later than before. The start
    // differs although the value does not, so it counts as a new signature.
    launchChunk(signature(4, 4), 100, 9 * QUARTER);
    ASSERT_EQ(ts->getEventCount(), 1u);
    EXPECT_EQ(ts->getEvents()[0].time, 100 << 8);
    EXPECT_EQ(ts->getEvents()[0].signature.getStartTime(), 9 * QUARTER);
    endChunk();
    ASSERT_EQ(atom->played.size(), 1u);
    // The measure is still 2, since beat 9 is the second beat of that measure in the old count;
    // the report gives the position of the launch, not a new bar number.
    EXPECT_EQ(atom->played[0], (Played{signature(4, 4), 9 * QUARTER, 2, 0, true}));
}

} // namespace
