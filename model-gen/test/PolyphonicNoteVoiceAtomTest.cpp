// The polyphonic note voice atom: its model defaults and field widths, the settings messages its hooks
// send (always, changed or not) and what they do to the running processor, the true-mono wake-up, the
// glide-time floor, and the voice-mask callbacks (a woken voice Awake with stamp 0, a stopped one
// Releasing with minus its release position).
#include "src/main/model-cpp/atoms/voice/PolyphonicNoteVoiceAtom.h"
#include "model-gen/mavro_common_atoms/MonoMode.h"
#include "model-gen/mavro_common_atoms/PolyphonicNoteVoiceAtomClass.h"
#include "model-gen/mavro_core/DecimalValueAtomClass.h"
#include "model-gen/mavro_core/EngineSharedMemoryHelperClass.h"
#include "model-gen/mavro_core/VoicePriority.h"
#include "model-gen/mavro_core/VoiceRetriggerMode.h"
#include "model-gen/test/ComponentTestSupport.h"
#include "model-gen/test/DocumentRootNodeTestSupport.h"
#include "src/main/cpp/core/Context.h"
#include "src/main/cpp/core/PortList.h"
#include "src/main/cpp/port/EventOutport.h"
#include "src/main/model-cpp/atoms/values/DecimalValueAtom.h"
#include "src/main/model-cpp/analysis/EngineSharedMemoryHelper.h"
#include "src/main/model-cpp/analysis/EngineSharedMemoryHelperNode.h"
#include "src/main/model-cpp/atoms/voice/PolyphonicNoteVoiceNode.h"
#include "src/main/model-cpp/atoms/voice/PolyphonicNoteVoiceProcessor.h"
#include "src/main/model-cpp/component/GenericModuleNodeVoiceMask.h"

#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace {

using base::core::SmartPtr;
using mvr::common_atoms::MonoMode;
using mvr::common_atoms::PolyphonicNoteVoiceAtom;
using mvr::common_atoms::PolyphonicNoteVoiceAtomClass;
using mvr::common_atoms::PolyphonicNoteVoiceNode;
using mvr::common_atoms::PolyphonicNoteVoiceProcessor;
using mvr::core::SleepState;

// The node, writing down the messages it gets and the wake-ups it is asked for.
class JournalingVoiceNode final : public PolyphonicNoteVoiceNode {
public:
    using PolyphonicNoteVoiceNode::PolyphonicNoteVoiceNode;
    // Noted first and then passed on, so a test can check both the order of the messages and their
    // effect on the processor.
    void onMessage(unsigned int message, engine::Arguments const* arguments) override {
        messages.push_back(int(message));
        PolyphonicNoteVoiceNode::onMessage(message, arguments);
    }
    // Counts only and does not call the base class, so a wake-up has no further effect in these
    // tests.
    void wakeUp() override { ++wakeUps; }

    std::vector<int> messages;
    int wakeUps = 0;
};

// Replaces the node the atom creates, so that the usual way of building the hierarchy yields the
// journaling one. The fixture's static_cast depends on this.
class JournalingVoiceAtom final : public PolyphonicNoteVoiceAtom {
public:
    mvr::core::EngineObjectNode* doCreateNode() override { return new JournalingVoiceNode(this); }
};

// A test sets up the atom, calls build() for the node and, if it needs to run blocks,
// voiceProcessor() and then play(). Values set before build() are read when the node is made;
// values set later travel as messages.
class PolyphonicNoteVoiceAtomTest : public componenttest::NodeChangeFixture {
protected:
    void SetUp() override {
        NodeChangeFixture::SetUp();
        engine = std::make_unique<rootnodetest::TestEngine>(nullptr, 128);
        atom = makeAtom();
    }
    static SmartPtr<JournalingVoiceAtom> makeAtom() {
        auto made = componenttest::makeJournaling<JournalingVoiceAtom>();
        // The atom is created directly as the test's own class, so each property of the model
        // class gets its default value here, which the tests then take as their starting point.
        for (pindra::core::PropertyDefinition* property :
             PolyphonicNoteVoiceAtomClass::getInstance()->getPropertyDefinitions())
            property->initWithDefaultInitialValue(made.get());
        return made;
    }
    // Users go before what they use: the processor holds a pointer to the node, and the node was
    // made from the atom. The queues are idled once these are gone and while the engine and the
    // base fixture still exist.
    void TearDown() override {
        processor.reset();
        node.reset();
        atom = nullptr;
        idle();
        engine.reset();
        NodeChangeFixture::TearDown();
    }
    // Deletes any earlier node and keeps the new one; the returned pointer is valid until the next
    // build() or reset.
    JournalingVoiceNode* build() {
        node.reset(static_cast<JournalingVoiceNode*>(atom->createEngineObjectNodeHierarchy()));
        return node.get();
    }
    // The processor the node made for itself, which receives the settings messages. It is not the
    // one from voiceProcessor(), which is connected to the note port. at() throws if the node has
    // none.
    PolyphonicNoteVoiceProcessor* nodeProcessor() {
        return static_cast<PolyphonicNoteVoiceProcessor*>(node->getProcessors().at(0));
    }
    // A processor with the expander's ports for four voices, made from the atom as its creator would,
    // answering the voice host from the mask.
    PolyphonicNoteVoiceProcessor* voiceProcessor() {
        // Kept as a member so that it lives on while the processor made from it is in use.
        specification = std::make_unique<engine::ProcessorSpecification>(
            atom->getProcessorCreator(), engine::portList(12), engine::NoteVoiceExpanderProcessor::outportTypes(), 0);
        // Ties the specification to the atom, whose settings the processor is to take; this has to
        // come before the processor is constructed.
        specification->setComponent(atom.get());
        processor = std::make_unique<PolyphonicNoteVoiceProcessor>(*specification, engine::ProcessorEnvironment(4, 0));
        processor->setNode(node.get());
        // Needs a node, so build() must have run. The mask is shared by address: what the
        // processor reports there is what the tests read, and a test can change it between blocks.
        node->setVoiceMaskPointer(&mask);
        processor->connectInport(0, &notes);
        return processor.get();
    }
    // Runs one block with the given events, appended in the order given. Calling it with an empty
    // list still runs a block, which lets time pass for the voices.
    void play(std::vector<engine::NoteEvent> const& events) {
        auto* buffer = notes.getEventBuffer();
        buffer->clear();
        for (engine::NoteEvent const& e : events)
            buffer->appendRecord(&e);
        processor->processf(engine->context());
        // Emptied again so that the events of this block do not linger in the port.
        buffer->clear();
    }
    static engine::NoteEvent note(int type, int key, int sample = 0) {
        engine::NoteEvent e;
        // Event time counts 256 steps per sample: sample 37 becomes 9472.
        e.time = sample * 256;
        e.type = type;
        e.key = key;
        e.transition.value = 1.0f;
        return e;
    }

    std::unique_ptr<rootnodetest::TestEngine> engine;
    SmartPtr<JournalingVoiceAtom> atom;
    std::unique_ptr<JournalingVoiceNode> node;
    std::unique_ptr<engine::ProcessorSpecification> specification;
    std::unique_ptr<PolyphonicNoteVoiceProcessor> processor;
    // Belongs to the fixture, so sleep states and stamps carry over from one play() to the next
    // within a test.
    mvr::core::GenericModuleNodeVoiceMask mask{nullptr, 4};
    engine::EventOutport notes{12, 64};
};

TEST_F(PolyphonicNoteVoiceAtomTest, ANewAtomHoldsTheModelDefaults) {
    EXPECT_EQ(1, atom->getUserRequestedVoices());
    EXPECT_EQ(1, atom->getSoftVoiceLimit());
    EXPECT_EQ(1, atom->getVoiceStacking());
    // One voice in true mono is the starting state, and also the combination in which the setters
    // wake the module.
    EXPECT_EQ(MonoMode::TRUE_MONO, atom->getMonoMode());
    EXPECT_FALSE(atom->getLegatoGlide());
    EXPECT_TRUE(atom->getStealSameKey());
    EXPECT_EQ(10, atom->getStealFadeTime());
    EXPECT_EQ(mvr::core::VoiceRetriggerMode::ALWAYS, atom->getRetriggerMode());
    EXPECT_EQ(mvr::core::VoicePriority::LAST, atom->getVoicePriority());
    // The relationships start empty; an atom with no glide time does not glide, as a later test
    // shows.
    EXPECT_EQ(nullptr, atom->getGlideTime());
    EXPECT_EQ(nullptr, atom->getVoiceStackSpread());
    EXPECT_EQ(nullptr, atom->getEngineSharedMemoryHelper());
    EXPECT_FALSE(atom->shouldGenerateProcessorForEachVoice());
}

TEST_F(PolyphonicNoteVoiceAtomTest, NarrowFieldsKeepTheirWholeRange) {
    // 512 and 1000 need more than eight bits; a byte would keep 0 and 232. No node exists here, so
    // the setters must also work without one.
    atom->doSetSoftVoiceLimit(512);
    atom->doSetStealFadeTime(1000);
    atom->doSetUserRequestedVoices(64);
    atom->doSetVoiceStacking(5);
    EXPECT_EQ(512, atom->getSoftVoiceLimit());
    EXPECT_EQ(1000, atom->getStealFadeTime());
    EXPECT_EQ(64, atom->getUserRequestedVoices());
    EXPECT_EQ(5, atom->getVoiceStacking());
}

TEST_F(PolyphonicNoteVoiceAtomTest, EverySettingSendsItsMessageEvenWhenUnchangedAndReachesTheProcessor) {
    // Built before the setters run, so the values can reach the processor only through messages.
    build();
    PolyphonicNoteVoiceProcessor* voices = nodeProcessor();
    change([&] {
        atom->doSetVoiceStacking(1); // unchanged: still sent
        atom->doSetUserRequestedVoices(8);
        atom->doSetSoftVoiceLimit(6);
        atom->doSetMonoMode(MonoMode::ALTERNATING_VOICES);
        atom->doSetRetriggerMode(mvr::core::VoiceRetriggerMode::ON_NOTE_ON);
        atom->doSetVoicePriority(mvr::core::VoicePriority::HIGHEST);
        atom->doSetLegatoGlide(true);
        atom->doSetStealSameKey(false);
        atom->doSetStealFadeTime(25);
    });
    // The setters were called in the order of their message numbers. Comparing the whole list also
    // shows that none was sent twice and that no other message came in between.
    EXPECT_EQ((std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8}), node->messages);
    EXPECT_EQ(1, voices->getVoiceStacking());
    EXPECT_EQ(8, voices->getUserRequestedVoices());
    // The soft limit is what the processor uses as its voice limit, apart from the 8 voices
    // requested.
    EXPECT_EQ(6, voices->getVoiceLimit());
    EXPECT_TRUE(voices->getAlternateMonoVoices());
    // The retrigger mode arrives as two flags. ON_NOTE_ON sets the first and clears the second,
    // ALWAYS sets both and NEVER clears both.
    EXPECT_TRUE(voices->getRetriggerOnNoteOn());
    EXPECT_FALSE(voices->getRetriggerOnRelease());
    EXPECT_EQ(2, voices->getVoicePriority());
    EXPECT_TRUE(voices->useLegatoGlide());
    EXPECT_FALSE(voices->getStealSameKey());
    EXPECT_EQ(25, voices->getStealFadeTime());

    // Both flags are written on every change: the release flag goes from off to on here and back
    // to off with NEVER.
    change([&] { atom->doSetRetriggerMode(mvr::core::VoiceRetriggerMode::ALWAYS); });
    EXPECT_TRUE(voices->getRetriggerOnNoteOn());
    EXPECT_TRUE(voices->getRetriggerOnRelease());
    change([&] { atom->doSetRetriggerMode(mvr::core::VoiceRetriggerMode::NEVER); });
    EXPECT_FALSE(voices->getRetriggerOnNoteOn());
    EXPECT_FALSE(voices->getRetriggerOnRelease());
}

// The counterpart of the message test: everything is set before a node exists, so the processor
// can only have read the atom. Each value differs from its default, so a setting that was not
// copied would fail.
TEST_F(PolyphonicNoteVoiceAtomTest, ANewProcessorCopiesTheAtomsSettings) {
    atom->doSetUserRequestedVoices(4);
    atom->doSetSoftVoiceLimit(3);
    atom->doSetVoiceStacking(2);
    atom->doSetRetriggerMode(mvr::core::VoiceRetriggerMode::ON_NOTE_ON);
    atom->doSetStealSameKey(false);
    build();
    PolyphonicNoteVoiceProcessor* voices = nodeProcessor();
    EXPECT_EQ(4, voices->getUserRequestedVoices());
    EXPECT_EQ(3, voices->getVoiceLimit());
    EXPECT_EQ(2, voices->getVoiceStacking());
    EXPECT_TRUE(voices->getRetriggerOnNoteOn());
    EXPECT_FALSE(voices->getRetriggerOnRelease());
    EXPECT_FALSE(voices->getStealSameKey());
    EXPECT_EQ(node.get(), voices->getNode());
}

TEST_F(PolyphonicNoteVoiceAtomTest, PolyphonySettingsAreSentOnlyWhenTheVoiceCountChanged) {
    build();
    change([&] { atom->sendPolyphonySettingsToNode(); });
    // The first call counts as a change even though the atom still has its default single voice;
    // it sends two messages, in this order.
    EXPECT_EQ((std::vector<int>{0x10000000, 0x10000001}), node->messages);
    // Cleared so that the next check sees only what the second call sends.
    node->messages.clear();
    change([&] { atom->sendPolyphonySettingsToNode(); });
    EXPECT_TRUE(node->messages.empty());
    EXPECT_EQ(1u, node->getProcessors().size()); // one processor serves every voice
}

TEST_F(PolyphonicNoteVoiceAtomTest, OneRequestedVoiceInTrueMonoWakesTheModule) {
    // Starts from four voices so that going to one is a real change.
    atom->doSetUserRequestedVoices(4);
    build();
    // One voice and true mono now hold together, so the node is woken.
    change([&] { atom->doSetUserRequestedVoices(1); });
    EXPECT_EQ(1, node->wakeUps);
    change([&] { atom->doSetMonoMode(MonoMode::ALTERNATING_VOICES); });
    // Still one voice, but the mode is no longer true mono, so neither this call nor the mode
    // change before it wakes anything.
    change([&] { atom->doSetUserRequestedVoices(1); });
    EXPECT_EQ(1, node->wakeUps);
    // The voice count is still 1, so returning to true mono completes the condition from the other
    // side and wakes the node a second time.
    change([&] { atom->doSetMonoMode(MonoMode::TRUE_MONO); });
    EXPECT_EQ(2, node->wakeUps);
}

TEST_F(PolyphonicNoteVoiceAtomTest, AGlideOfAtMostOneMillisecondDoesNotGlide) {
    struct Case {
        double seconds;
        // The rates are one over the glide length in samples at 48 samples per millisecond: 0.1 s
        // is 4800 samples, 0.001 s is 48. A time of 0 is held at the same 48, which avoids a
        // division by zero.
        bool noGlide;
        float rate;
    } const cases[] = {{0.0, true, 1.0f / 48.0f}, {0.001, true, 1.0f / 48.0f}, {0.1, false, 1.0f / 4800.0f}};
    for (Case const& c : cases) {
        SCOPED_TRACE(c.seconds);
        // A fresh atom for each case: an atom keeps the node it made.
        processor.reset();
        // The old node is dropped before the atom it was made from is replaced.
        node.reset();
        atom = makeAtom();
        auto* decimals = mvr::core::DecimalValueAtomClass::getInstance();
        SmartPtr<pindra::core::ModelObject> object(decimals->allocate());
        object->afterAllocation();
        for (pindra::core::PropertyDefinition* property : decimals->getPropertyDefinitions())
            property->initWithDefaultInitialValue(object.get());
        // Must follow the loop over the defaults, which would otherwise overwrite the case's
        // value.
        decimals->getValueAttributeDefinition()->initValue(object.get(), c.seconds);
        // Connected before build(), because the voice node makes the node of its parameter while
        // it is being built itself.
        PolyphonicNoteVoiceAtomClass::getInstance()->getGlideTimeRelationshipDefinition()->initValue(atom.get(),
                                                                                                     object.get());
        build(); // the glide-time node is built inside the voice node
        ASSERT_NE(nullptr, node->getGlideTimeNode());
        PolyphonicNoteVoiceProcessor* voices = voiceProcessor();
        // A block without notes is run before the glide values are read.
        play({});
        EXPECT_EQ(c.noGlide, voices->getNoGlide());
        EXPECT_FLOAT_EQ(c.rate, voices->getLastGlideRate());
    }
}

// A glide-time parameter that writes down when it is attached to an owner and detached from it, and an atom
// that writes down the announcement of a change of its one-to-one relationships.
class JournalingGlideTime final : public mvr::core::DecimalValueAtom {
public:
    // The log is shared with the other objects of the test and not owned, so it must outlive them.
    JournalingGlideTime(std::string name, std::vector<std::string>* log) : mName(std::move(name)), mLog(log) {}
    void setParentRelationship(pindra::core::Relationship* relationship) override {
        // A null relationship means that the parameter is being detached. The line is written
        // before the base class acts, so the log follows the order of the calls.
        mLog->push_back(mName + (relationship != nullptr ? " attached" : " detached"));
        DecimalValueAtom::setParentRelationship(relationship);
    }

private:
    std::string const mName;
    std::vector<std::string>* const mLog;
};

class AnnouncingVoiceAtom final : public PolyphonicNoteVoiceAtom {
public:
    explicit AnnouncingVoiceAtom(std::vector<std::string>* log) : mLog(log) {}
    void aboutToChangeOneToOneRelationship(pindra::core::OneToOneRelationship* relationship,
                                           pindra::core::ModelObject* newValue, bool deleted) override {
        // Logged on entry, ahead of any attaching or detaching that follows from the change.
        mLog->push_back("announced");
        PolyphonicNoteVoiceAtom::aboutToChangeOneToOneRelationship(relationship, newValue, deleted);
    }

private:
    std::vector<std::string>* const mLog;
};

// Replacing the glide time announces the change, detaches the old parameter and then attaches the new one;
// the same parameter again changes nothing.
TEST(PolyphonicNoteVoiceAtomRelationships, ReplacingTheGlideTimeDetachesTheOldParameterFirst) {
    // This test uses no fixture, so it asks for the registered model itself before creating
    // objects.
    modeltest::registeredModel();
    // One log for all three objects, so their lines show the order between them. Declared first,
    // it is destroyed last, and a line written during destruction still has somewhere to go.
    std::vector<std::string> log;
    auto owner = componenttest::makeJournaling<AnnouncingVoiceAtom>(&log);
    auto first = componenttest::makeJournaling<JournalingGlideTime>("first", &log);
    auto second = componenttest::makeJournaling<JournalingGlideTime>("second", &log);
    owner->doSetGlideTime(first.get());
    // There was no earlier parameter, so nothing is detached.
    EXPECT_EQ(log, (std::vector<std::string>{"announced", "first attached"}));
    log.clear();
    owner->doSetGlideTime(second.get());
    EXPECT_EQ(log, (std::vector<std::string>{"announced", "first detached", "second attached"}));
    // The old parameter must let go completely, while the new one points at the very relationship
    // the owner holds.
    EXPECT_EQ(first->getParentRelationship(), nullptr);
    EXPECT_EQ(second->getParentRelationship(), owner->getGlideTimeRelationship());
    EXPECT_EQ(owner->getGlideTime(), second.get());
    log.clear();
    owner->doSetGlideTime(second.get());
    // Not even an announcement: the same value is recognised before anything is reported.
    EXPECT_EQ(log, std::vector<std::string>{});
    EXPECT_EQ(owner->getGlideTime(), second.get());
    owner->doSetGlideTime(nullptr);
    // The log was still empty after the repeated call, so it needs no clearing; removing the
    // parameter gives no attach line.
    EXPECT_EQ(log, (std::vector<std::string>{"announced", "second detached"}));
    EXPECT_EQ(owner->getGlideTime(), nullptr);
}

TEST_F(PolyphonicNoteVoiceAtomTest, WithoutAGlideTimeParameterNothingGlides) {
    build();
    PolyphonicNoteVoiceProcessor* voices = voiceProcessor();
    play({});
    EXPECT_TRUE(voices->getNoGlide());
    // The same rate as for a glide of one millisecond or less: 48 samples.
    EXPECT_FLOAT_EQ(1.0f / 48.0f, voices->getLastGlideRate());
    // An atom without ports yet has an expander without outports: asking for one is a range error.
    EXPECT_THROW(node->getVoiceOutport(0, 0), std::out_of_range);
}

TEST_F(PolyphonicNoteVoiceAtomTest, VoicesWakeAndReleaseInTheVoiceMask) {
    atom->doSetUserRequestedVoices(4);
    // The limit is raised along with the request, since it defaults to 1; the three voices used
    // below then fit without stealing.
    atom->doSetSoftVoiceLimit(4);
    build();
    PolyphonicNoteVoiceProcessor* voices = voiceProcessor();
    // Two keys in one block, at samples 0 and 2, take voices 0 and 1.
    play({note(0, 60), note(0, 64, 2)});
    EXPECT_EQ(SleepState::Awake, mask.getSleepState(0));
    EXPECT_EQ(SleepState::Awake, mask.getSleepState(1));
    EXPECT_EQ(0, mask.getStamp(0));
    EXPECT_EQ(2, voices->getVoicesInUse());
    // Repeating key 60 at sample 37 fast-stops its voice there.
    play({note(0, 60, 37)});
    EXPECT_EQ(SleepState::Releasing, mask.getSleepState(0));
    EXPECT_TRUE(mask.isReleased(0));
    // The event time 37 * 256 comes back as whole samples, and the minus sign marks it as a
    // release position.
    EXPECT_EQ(-37, mask.getStamp(0));
    // The repeated note takes voice 2, since voice 0 is still fading out and voice 1 holds key 64.
    EXPECT_EQ(SleepState::Awake, mask.getSleepState(2));
    // A voice put to sleep (by the combiner) stops counting after its last block.
    mask.setSleepState(0, SleepState::Sleeping);
    play({});
    // Voice 0 is still counted in the block after it was put to sleep, so the count drops from 3
    // to 2 only one block later.
    EXPECT_EQ(3, voices->getVoicesInUse());
    play({});
    EXPECT_EQ(2, voices->getVoicesInUse());
}

TEST_F(PolyphonicNoteVoiceAtomTest, TheVoicesInUseGoToTheSharedMemorySlot) {
    auto* helpers = mvr::core::EngineSharedMemoryHelperClass::getInstance();
    SmartPtr<pindra::core::ModelObject> object(helpers->allocate());
    object->afterAllocation();
    auto* helper = dynamic_cast<mvr::core::EngineSharedMemoryHelper*>(object.get());
    ASSERT_NE(nullptr, helper);
    // The helper's node already exists, with its slot (as a resolved shared-memory id gives it).
    int64_t slot = -1;
    auto helperNode = std::make_unique<mvr::core::EngineSharedMemoryHelperNode>(helper, &slot, sizeof slot);
    // Gives the helper its node before build(), so the voice node finds this one, with the test's
    // slot behind it.
    mvr::core::EngineObject::assignNodeCreatedInPlace(helper, helperNode.get());
    PolyphonicNoteVoiceAtomClass::getInstance()->getEngineSharedMemoryHelperRelationshipDefinition()->initValue(
        atom.get(), object.get());
    atom->doSetUserRequestedVoices(4);
    atom->doSetSoftVoiceLimit(4);
    build();
    EXPECT_EQ(helperNode.get(), node->getSharedMemoryHelperNode());
    voiceProcessor();
    play({note(0, 60), note(0, 62), note(0, 67)});
    // The count is in the low 32 bits of the slot. The slot starts at -1, so these bits would read
    // -1 if nothing had been written.
    EXPECT_EQ(3, int32_t(slot & 0xFFFFFFFF));
    // Dropped here and not left to TearDown, because the slot and the helper's node are locals
    // that end with this body, while the processor and node refer to them.
    processor.reset();
    node.reset();
}

} // namespace
