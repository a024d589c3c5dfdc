// The event atoms: their members on the wire and what a change sends to the node, the processors each
// atom creates, and the clock, step sequencer, counter, repeater, filters and converters run chunk by
// chunk on the test thread as the audio thread, the clocked ones against a transport whose delayed
// histories the test writes.
#include "model-gen/mavro_common_atoms/AbsAtomClass.h"
#include "model-gen/mavro_common_atoms/ArpeggiatorAtomClass.h"
#include "model-gen/mavro_common_atoms/ClockAtomClass.h"
#include "model-gen/mavro_common_atoms/Comparison.h"
#include "model-gen/mavro_common_atoms/DecimalEventFilterAtomClass.h"
#include "model-gen/mavro_common_atoms/EventRepeaterAtomClass.h"
#include "model-gen/mavro_common_atoms/HeldImpulseAtomClass.h"
#include "model-gen/mavro_common_atoms/ImpulseAtomClass.h"
#include "model-gen/mavro_common_atoms/IntCounterAtomClass.h"
#include "model-gen/mavro_common_atoms/IntEventAtomClass.h"
#include "model-gen/mavro_common_atoms/NoteEventToDecimalEventAtomClass.h"
#include "model-gen/mavro_common_atoms/NoteToMpeMidiComponentClass.h"
#include "model-gen/mavro_common_atoms/NoteTriggerAtomClass.h"
#include "model-gen/mavro_common_atoms/PitchBendInputAtomClass.h"
#include "model-gen/mavro_common_atoms/PulseOscillatorAtomClass.h"
#include "model-gen/mavro_common_atoms/StepSequencerAtomClass.h"
#include "model-gen/mavro_common_atoms/TimerAtomClass.h"
#include "model-gen/mavro_core/AudioPortClass.h"
#include "model-gen/mavro_core/ComponentClass.h"
#include "model-gen/mavro_core/IntegerValueBase.h"
#include "model-gen/mavro_core/IntegerValueClass.h"
#include "model-gen/test/AtomTestSupport.h"
#include "model-gen/test/DocumentRootNodeTestSupport.h"
#include "model-gen/test/EventTestTransport.h"
#include "model-gen/test/ModelTestSupport.h"
#include "pindra/core/ReadOptions.h"
#include "pindra/core/WriteOptions.h"
#include "pindra/json_io/JSONSerializationFormat.h"
#include "src/main/cpp/core/Arguments.h"
#include "src/main/cpp/processor/BandlimitedImpulseProcessor.h"
#include "src/main/cpp/processor/TimerProcessor.h"
#include "src/main/cpp/test/EngineTestSupport.h"
#include "src/main/cpp/test/ProcessorTestSupport.h"
#include "src/main/cpp/test/RealtimeAllocationHook.h"
#include "src/main/model-cpp/atoms/events-notes/ArpeggiatorAtom.h"
#include "src/main/model-cpp/atoms/events-notes/ArpeggiatorAtomProcessor.h"
#include "src/main/model-cpp/atoms/events-notes/ClockAtom.h"
#include "src/main/model-cpp/atoms/events-notes/DecimalEventFilterAtom.h"
#include "src/main/model-cpp/atoms/events-notes/EventAtomProcessors.h"
#include "src/main/model-cpp/atoms/events-notes/EventRepeaterAtom.h"
#include "src/main/model-cpp/atoms/events-notes/HeldImpulseAtom.h"
#include "src/main/model-cpp/atoms/events-notes/ImpulseAtom.h"
#include "src/main/model-cpp/atoms/events-notes/IntCounterAtom.h"
#include "src/main/model-cpp/atoms/events-notes/IntEventAtom.h"
#include "src/main/model-cpp/atoms/events-notes/NoteEventToDecimalEventAtom.h"
#include "src/main/model-cpp/atoms/events-notes/NoteToMpeMidiComponent.h"
#include "src/main/model-cpp/atoms/events-notes/PulseOscillatorAtom.h"
#include "src/main/model-cpp/atoms/events-notes/TimerAtom.h"
#include "src/main/model-cpp/atoms/math/AbsAtom.h"
#include "src/main/model-cpp/atoms/notes/StepSequencerAtom.h"
#include "src/main/model-cpp/atoms/notes/StepSequencerAtomProcessor.h"
#include "src/main/model-cpp/component/AbstractAtomNode.h"
#include "src/main/model-cpp/component/RootGenericModule.h"
#include "src/main/model-cpp/component/RootGenericModuleNode.h"
#include "src/main/model-cpp/device/PluginRootGenericModule.h"
#include "src/main/model-cpp/midi/PitchBendInputAtom.h"
#include "src/main/model-cpp/port/Port.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <typeinfo>
#include <vector>

namespace {

using namespace engine::test;
using namespace mvr::common_atoms;
using atomtest::atomWith;
using atomtest::memberIds;
using base::core::SmartPtr;
using pindra::core::ClassDefinition;

// Samples per chunk in this suite's engine, context and sources. Expected numbers are worked out
// from it: a beat grid of one 64th of a beat per sample gives exactly one beat per chunk, so
// changing it shifts most of the sample positions below.
constexpr unsigned BLOCK = 64;

// The write options decide which members appear in the text: DEFAULT leaves transient ones out,
// ALL_PROPERTIES writes them as well.
std::string jsonWith(pindra::core::ModelObject const* object, pindra::core::WriteOptions* options) {
    std::vector<unsigned char> bytes;
    object->asByteArray(bytes, pindra::json_io::JSONSerializationFormat::getUTF8Format(), options);
    return std::string(bytes.begin(), bytes.end());
}

// The members the object's JSON carries at its own level, as "name(id)", in the order written.
std::vector<std::string> writtenMembers(pindra::core::ModelObject const* object, pindra::core::WriteOptions* options) {
    // Works on the layout of the text and does not parse it. A member at the object's own level
    // starts with two tabs and a quote; deeper ones are indented further and don't match. The name
    // is cut from after that quote up to the next one, so a change of indentation would leave this
    // list empty.
    std::istringstream lines(jsonWith(object, options));
    std::vector<std::string> names;
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("\t\t\"", 0) == 0)
            names.push_back(line.substr(3, line.find('"', 3) - 3));
    return names;
}

// What a DEFAULT write gives for an atom that adds nothing of its own. The object id and the two
// port lists come before these, but they show up only when all properties are written.
std::vector<std::string> const ATOM_MEMBERS = {"settings(6194)", "channel_count(607)", "oversampling(608)"};

// Inherited members go first because the definitions number and write a parent's members before
// those of the derived class. The comparisons made with this list are sensitive to order.
std::vector<std::string> atomMembersAnd(std::vector<std::string> const& own) {
    std::vector<std::string> all = ATOM_MEMBERS;
    all.insert(all.end(), own.begin(), own.end());
    return all;
}

// Gives each test a fresh engine and context of the same chunk size. The expected values assume
// this context runs at 48 kHz: a clock at 1000 ticks a second is expected to tick 48 samples
// apart. Tests that want rounder numbers change the sample rate or make a context of their own.
class EventAtoms : public atomtest::AtomNodeFixture {
protected:
    TestEngine engine{BLOCK};
    engine::Context context = makeContext(BLOCK);
};

} // namespace

// --- Schema ---

TEST(EventAtomClasses, MembersComeInWireOrderAfterTheInheritedOnes) {
    modeltest::registeredModel();
    struct Case {
        ClassDefinition const* definition;
        std::vector<int32_t> own;
    } const cases[] = {
        {IntEventAtomClass::getInstance(), {749}},     {DecimalEventFilterAtomClass::getInstance(), {842, 843}},
        {EventRepeaterAtomClass::getInstance(), {}},   {ClockAtomClass::getInstance(), {}},
        {TimerAtomClass::getInstance(), {}},           {ImpulseAtomClass::getInstance(), {}},
        {HeldImpulseAtomClass::getInstance(), {}},     {StepSequencerAtomClass::getInstance(), {5324}},
        {IntCounterAtomClass::getInstance(), {731}},   {NoteEventToDecimalEventAtomClass::getInstance(), {}},
        {ArpeggiatorAtomClass::getInstance(), {5323}}, {PitchBendInputAtomClass::getInstance(), {729}},
        {PulseOscillatorAtomClass::getInstance(), {}},
    };
    // An empty list of own ids is a real check too: it fails as soon as such a class gains a
    // member.
    for (Case const& c : cases) {
        SCOPED_TRACE(modeltest::text(c.definition->getName()));
        EXPECT_EQ(memberIds(c.definition), atomWith(c.own));
        EXPECT_FALSE(c.definition->isAbstract());
    }
    // The 6 skips the inherited members, which are ids 14, 228, 229, 6194, 607 and 608, so that
    // what remains is what the filter adds itself.
    EXPECT_EQ(modeltest::memberList(DecimalEventFilterAtomClass::getInstance(), 6),
              (std::vector<std::string>{"842 comparison", "843 comparison_value"}));
    // The MPE component is a component: the members of "component" and nothing else.
    auto const* mpe = NoteToMpeMidiComponentClass::getInstance();
    EXPECT_EQ(memberIds(mpe), memberIds(mvr::core::ComponentClass::getInstance()));
    EXPECT_EQ(mpe->getParentClass(), mvr::core::ComponentClass::getInstance());
    EXPECT_EQ(mpe->getId(), 3391);
    EXPECT_FALSE(mpe->isAbstract());
}

TEST(EventAtomClasses, ANewAtomHoldsTheDefaultsOfTheMemberTables) {
    auto filter = modeltest::withDefaults<DecimalEventFilterAtom>(DecimalEventFilterAtomClass::getInstance());
    auto integer = modeltest::withDefaults<IntEventAtom>(IntEventAtomClass::getInstance());
    auto arp = modeltest::withDefaults<ArpeggiatorAtom>(ArpeggiatorAtomClass::getInstance());
    auto steps = modeltest::withDefaults<StepSequencerAtom>(StepSequencerAtomClass::getInstance());
    auto counter = modeltest::withDefaults<IntCounterAtom>(IntCounterAtomClass::getInstance());
    auto bend = modeltest::withDefaults<PitchBendInputAtom>(PitchBendInputAtomClass::getInstance());
    // Stops here if a class failed to produce an instance, since each pointer is dereferenced
    // below.
    ASSERT_TRUE(filter && integer && arp && steps && counter && bend);
    // The comparison's default is the value with id 1, not the enumeration's first.
    EXPECT_EQ(filter->getComparison(), Comparison::GREATER_THAN);
    EXPECT_EQ(Comparison::GREATER_THAN->getId(), 1);
    EXPECT_EQ(filter->getComparisonValue(), 0.5);
    EXPECT_EQ(integer->getEventValue(), 0);
    EXPECT_EQ(arp->getTransportTimeAlignmentDelay(), 0);
    EXPECT_EQ(steps->getTransportTimeAlignmentDelay(), 0);
    // The counter's value is a separate object and not a number, so its default is no object at
    // all.
    EXPECT_EQ(counter->getValue(), nullptr);
    EXPECT_EQ(bend->getRange(), 2.0f);
    // The transient flag is what keeps the delay out of files; the round trip in the next test
    // shows its effect.
    auto* delay = ArpeggiatorAtomClass::getInstance()->getTransportTimeAlignmentDelayAttributeDefinition();
    EXPECT_TRUE(delay->isTransient());
    EXPECT_EQ(delay->getId(), 5323);
    EXPECT_EQ(StepSequencerAtomClass::getInstance()->getTransportTimeAlignmentDelayAttributeDefinition()->getId(),
              5324);
}

// Files leave the transient delays out and read them back as 0; the model connection carries them.
TEST(EventAtomClasses, TheAlignmentDelaysTravelOnTheConnectionButNotInFiles) {
    modeltest::registeredModel();
    struct Case {
        ClassDefinition* definition;
        char const* member;
    } const cases[] = {
        {ArpeggiatorAtomClass::getInstance(), "transport_time_alignment_delay(5323)"},
        {StepSequencerAtomClass::getInstance(), "transport_time_alignment_delay(5324)"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.member);
        auto atom = modeltest::withDefaults<mvr::core::Atom>(c.definition, 7);
        // One of the two casts gives null for each case, and the branch below uses that to pick
        // the typed member definition.
        auto* arp = dynamic_cast<ArpeggiatorAtom*>(atom.get());
        auto* steps = dynamic_cast<StepSequencerAtom*>(atom.get());
        // The value goes in through the member definition, with no node involved. It is 480
        // because it has to differ from the default of 0; otherwise a delay lost on the way could
        // not be told from one that arrived.
        if (arp)
            ArpeggiatorAtomClass::getInstance()->getTransportTimeAlignmentDelayAttributeDefinition()->initValue(arp,
                                                                                                                480);
        else
            StepSequencerAtomClass::getInstance()->getTransportTimeAlignmentDelayAttributeDefinition()->initValue(steps,
                                                                                                                  480);
        EXPECT_EQ(writtenMembers(atom.get(), pindra::core::WriteOptions::DEFAULT), ATOM_MEMBERS);
        // Full wire order: object id and port lists, then the members each atom shares, then the
        // atom's own delay last.
        std::vector<std::string> all{"managed_object_ID(14)", "in_ports(228)", "out_ports(229)"};
        for (std::string const& member : atomMembersAnd({c.member}))
            all.push_back(member);
        EXPECT_EQ(writtenMembers(atom.get(), pindra::core::WriteOptions::ALL_PROPERTIES), all);
        // Covers just the two delay-carrying atoms of this test. The second cast is dereferenced
        // without a check, so a further case needs a branch of its own here.
        auto delayOf = [](pindra::core::ModelObject* object) {
            if (auto* a = dynamic_cast<ArpeggiatorAtom*>(object))
                return a->getTransportTimeAlignmentDelay();
            return dynamic_cast<StepSequencerAtom*>(object)->getTransportTimeAlignmentDelay();
        };
        // Writing and reading with all properties stands for the model connection, so 480 must
        // survive the round trip.
        auto fromConnection =
            modeltest::readJson(c.definition, jsonWith(atom.get(), pindra::core::WriteOptions::ALL_PROPERTIES));
        EXPECT_EQ(delayOf(fromConnection.get()), 480);
        // The text was written without the delay and is read with transient members left out, so
        // the atom ends up with the default of 0.
        auto fromFile = modeltest::readJson(c.definition, jsonWith(atom.get(), pindra::core::WriteOptions::DEFAULT),
                                            pindra::core::ReadOptions::NON_TRANSIENT_PROPERTIES);
        EXPECT_EQ(delayOf(fromFile.get()), 0);
    }
    // The filter writes "comparison" and then "comparison_value"; the clock and the note trigger only the
    // inherited members; the pitch-bend input its "range".
    auto filter = modeltest::withDefaults<DecimalEventFilterAtom>(DecimalEventFilterAtomClass::getInstance(), 8);
    EXPECT_EQ(writtenMembers(filter.get(), pindra::core::WriteOptions::DEFAULT),
              atomMembersAnd({"comparison(842)", "comparison_value(843)"}));
    auto clock = modeltest::withDefaults<ClockAtom>(ClockAtomClass::getInstance(), 9);
    EXPECT_EQ(writtenMembers(clock.get(), pindra::core::WriteOptions::DEFAULT), ATOM_MEMBERS);
    auto trigger = modeltest::withDefaults<mvr::core::Atom>(NoteTriggerAtomClass::getInstance(), 10);
    EXPECT_EQ(writtenMembers(trigger.get(), pindra::core::WriteOptions::DEFAULT), ATOM_MEMBERS);
    auto bend = modeltest::withDefaults<PitchBendInputAtom>(PitchBendInputAtomClass::getInstance(), 11);
    EXPECT_EQ(writtenMembers(bend.get(), pindra::core::WriteOptions::DEFAULT), atomMembersAnd({"range(729)"}));
}

// Compares the name of the type behind each creator, so the check needs neither a processor
// instance nor ports. The names are compared as C strings, by content and not by address.
TEST(EventAtomClasses, EachAtomAnswersTheCreatorOfItsProcessor) {
    struct Case {
        ClassDefinition* definition;
        char const* processor;
    } const cases[] = {
        {IntEventAtomClass::getInstance(), typeid(IntEventProcessor).name()},
        {DecimalEventFilterAtomClass::getInstance(), typeid(DecimalEventFilterAtomProcessor).name()},
        {EventRepeaterAtomClass::getInstance(), typeid(EventRepeaterAtomProcessor).name()},
        {ClockAtomClass::getInstance(), typeid(ClockAtomProcessor).name()},
        {TimerAtomClass::getInstance(), typeid(engine::TimerProcessor).name()},
        {ImpulseAtomClass::getInstance(), typeid(engine::BandlimitedImpulseProcessor).name()},
        {HeldImpulseAtomClass::getInstance(), typeid(HeldImpulseAtomProcessor).name()},
        {StepSequencerAtomClass::getInstance(), typeid(StepSequencerAtomProcessor).name()},
        {IntCounterAtomClass::getInstance(), typeid(IntCounterProcessor).name()},
        {NoteEventToDecimalEventAtomClass::getInstance(), typeid(NoteEventToDecimalEventAtomProcessor).name()},
        {ArpeggiatorAtomClass::getInstance(), typeid(ArpeggiatorAtomProcessor).name()},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(modeltest::text(c.definition->getName()));
        auto atom = modeltest::withDefaults<mvr::core::Atom>(c.definition);
        ASSERT_NE(atom, nullptr);
        EXPECT_STREQ(atom->getProcessorCreator().debugName(), c.processor);
        EXPECT_TRUE(atom->shouldCreateProcessors());
    }
    // The pulse oscillator keeps the framework's empty creator in every build.
    auto pulse = modeltest::withDefaults<PulseOscillatorAtom>(PulseOscillatorAtomClass::getInstance());
    ASSERT_NE(pulse, nullptr);
    // A null singleton marks the empty creator, and with it the atom reports that no processors
    // are to be created.
    EXPECT_EQ(pulse->getProcessorCreator().getSingleton(), nullptr);
    EXPECT_FALSE(pulse->shouldCreateProcessors());
}

// --- Messages ---

TEST_F(EventAtoms, ChangesSendTheirMessagesExactlyAsTheMembersSay) {
    // A recorded atom keeps a journal, in its `sent` member, of each message it would send to its
    // node. That lets the test check count, order and argument types together.
    auto filter = recorded<DecimalEventFilterAtom>();
    auto integer = recorded<IntEventAtom>();
    auto arp = recorded<ArpeggiatorAtom>();
    auto steps = recorded<StepSequencerAtom>();
    auto bend = recorded<PitchBendInputAtom>();
    auto nodes = std::vector<std::unique_ptr<mvr::core::EngineObjectNode>>();
    // The element type is spelled out because the five pointers have different types, and a bare
    // braced list could not deduce a common one.
    for (mvr::core::Atom* atom :
         std::initializer_list<mvr::core::Atom*>{filter.get(), integer.get(), arp.get(), steps.get(), bend.get()})
        nodes.push_back(nodeOf(atom));
    double const nan = std::nan("");
    // Three policies are exercised here. The filter sends only when a value really changes, the
    // event value and both alignment delays are sent on each set even if nothing changed, and the
    // pitch-bend range is stored without any message.
    change([&] {
        filter->doSetComparison(Comparison::NOT_EQUAL);
        filter->doSetComparison(Comparison::NOT_EQUAL); // held: nothing
        filter->doSetComparisonValue(0.5);              // held: nothing
        filter->doSetComparisonValue(0.75);
        // NaN is refused: no message follows and the stored value is still 0.75 afterwards.
        // Because NaN differs from itself, a plain test for a changed value would have let it
        // through.
        filter->doSetComparisonValue(nan);
        integer->doSetEventValue(0); // the same value still goes out
        integer->doSetEventValue(-100);
        integer->doSetEventValue(100);
        arp->doSetTransportTimeAlignmentDelay(0);
        arp->doSetTransportTimeAlignmentDelay(256);
        steps->doSetTransportTimeAlignmentDelay(-64);
        bend->doSetRange(12.0f);
        bend->doSetRange(12.0f);
    });
    // Each entry is message id, argument code and value. The filter's ids are 0x40000000 plus the
    // member's id: 0x34A is 842 and 0x34B is 843, giving 1073742666 and 1073742667. Code 2 carries
    // the comparison's id as an int64 and code 5 the double. Five sets lead to two entries,
    // because two repeat a held value and one is NaN.
    EXPECT_EQ(filter->sent, (componenttest::Journal{
                                "1073742666 code 2 5",        // 0x4000034A: "not_equal" as an int64
                                "1073742667 code 5 0.750000", // 0x4000034B
                            }));
    EXPECT_EQ(filter->getComparisonValue(), 0.75);
    // These atoms use message 0 with a plain int, code 1, in contrast to the filter's member-based
    // ids. The leading 0 entry shows that setting the default value again still triggers a send.
    EXPECT_EQ(integer->sent, (componenttest::Journal{"0 code 1 0", "0 code 1 -100", "0 code 1 100"}));
    EXPECT_EQ(integer->getEventValue(), 100);
    EXPECT_EQ(arp->sent, (componenttest::Journal{"0 code 1 0", "0 code 1 256"}));
    EXPECT_EQ(steps->sent, (componenttest::Journal{"0 code 1 -64"}));
    // The range changes in the model alone, so the journal stays empty although the new value is
    // held.
    EXPECT_TRUE(bend->sent.empty());
    EXPECT_EQ(bend->getRange(), 12.0f);
    for (auto& node : nodes)
        finish(node);
}

TEST_F(EventAtoms, TheCountersValueObjectIsAdoptedAndReleasedWithoutAMessage) {
    auto counter = recorded<IntCounterAtom>();
    auto node = nodeOf(counter.get());
    auto value = componenttest::make<mvr::core::IntegerValueBase>(mvr::core::IntegerValueClass::getInstance());
    ASSERT_NE(value, nullptr);
    // Setting the value object also makes the counter its parent, and taking it away clears that
    // link again. Both directions are checked because a stale parent would leave the object
    // pointing at an atom that no longer holds it.
    change([&] { counter->doSetValue(value.get()); });
    EXPECT_EQ(counter->getValue(), value.get());
    EXPECT_EQ(value->getParent(), counter.get());
    change([&] { counter->doSetValue(nullptr); });
    EXPECT_EQ(counter->getValue(), nullptr);
    // Readable after the release because the test keeps its own reference to the value object.
    EXPECT_EQ(value->getParent(), nullptr);
    EXPECT_TRUE(counter->sent.empty());
    finish(node);
}

TEST_F(EventAtoms, ProcessorsTakeTheAtomsMembersWhenMadeAndTheirMessagesAfterwards) {
    auto filter = modeltest::withDefaults<DecimalEventFilterAtom>(DecimalEventFilterAtomClass::getInstance());
    // Set to 2.0 before the processor is made. With the default of 0.5 the check below could not
    // tell a copied member from a processor's own starting value.
    DecimalEventFilterAtomClass::getInstance()->getComparisonValueAttributeDefinition()->initValue(filter.get(), 2.0);
    auto p = atomtest::madeFor<DecimalEventFilterAtomProcessor>(filter.get(), engine::portList(9), engine::portList(9));
    EXPECT_EQ(p->getComparison(), 1);
    EXPECT_EQ(p->getComparisonValue(), 2.0);
    // The argument has to be an int64, the type the atom sends for its comparison; 5 is the id of
    // "not equal". The unique_ptr owns the arguments, so they live until the message has been
    // handled.
    std::unique_ptr<engine::Arguments> comparison((new engine::Arguments)->addInt64(5));
    p->onMessage(DecimalEventFilterAtomBase::COMPARISON_MESSAGE, comparison.get());
    std::unique_ptr<engine::Arguments> value(engine::Arguments::createWithDouble(0.25));
    p->onMessage(DecimalEventFilterAtomBase::COMPARISON_VALUE_MESSAGE, value.get());
    EXPECT_EQ(p->getComparison(), 5);
    EXPECT_EQ(p->getComparisonValue(), 0.25);

    auto integer = modeltest::withDefaults<IntEventAtom>(IntEventAtomClass::getInstance());
    // Starts from a value other than 0 so that replacing and adding give different results: after
    // the message the processor must hold 1000, whereas an added difference would give 993.
    IntEventAtomClass::getInstance()->getEventValueAttributeDefinition()->initValue(integer.get(), -7);
    auto q = atomtest::madeFor<IntEventProcessor>(integer.get(), engine::portList(8), engine::portList(8));
    EXPECT_EQ(q->getEventValue(), -7);
    std::unique_ptr<engine::Arguments> full(engine::Arguments::createWithInt(1000));
    q->onMessage(0, full.get());
    EXPECT_EQ(q->getEventValue(), 1000) << "a message carries the full value";
}

// --- Processors ---

namespace {

// Event times count in 256ths of a sample from the start of the chunk, so sample 10 is written as
// 2560 and `time >> 8` gives the sample back. The times passed to these three helpers are in that
// unit, not in samples.
engine::IntEvent intAt(engine::time_fx1616 time, int32_t value) {
    engine::IntEvent e;
    e.time = time;
    e.value = value;
    return e;
}

engine::FloatEvent floatAt(engine::time_fx1616 time, float value) {
    engine::FloatEvent e;
    e.time = time;
    e.value = value;
    return e;
}

// Byte 0 tells on from off, byte 1 is a fixed 60 that no test here depends on, and byte 2 is the
// velocity. The velocity is cut to one byte, so pass 0 to 127.
engine::NoteTriggerEvent triggerAt(engine::time_fx1616 time, bool on, int velocity) {
    engine::NoteTriggerEvent e;
    e.time = time;
    e.data[0] = on ? 1 : 0;
    e.data[1] = 60;
    e.data[2] = static_cast<unsigned char>(velocity);
    return e;
}

// The samples, counted from the first chunk, of the events of an outport over `chunks` chunks.
template <typename P>
std::vector<int64_t> tickSamples(P& p, engine::Context& context, int chunks) {
    // Runs the processor chunk by chunk and turns chunk-relative times into one continuous count:
    // time 2560 in chunk 2 becomes 2 * 64 + 10 = 138. The inputs are not advanced between chunks,
    // so this suits constant sources only.
    std::vector<int64_t> samples;
    for (int c = 0; c < chunks; ++c) {
        p.process(&context);
        for (engine::Event const& e : eventsOf<engine::Event>(p.getOutport(0)))
            samples.push_back(int64_t(c) * BLOCK + (e.time >> 8));
    }
    return samples;
}

// Distances between neighbours, one fewer than the samples. With no sample or a single one the
// result is empty and a loop over it checks nothing, so callers also check how many ticks there
// were.
std::vector<int64_t> gaps(std::vector<int64_t> const& samples) {
    std::vector<int64_t> out;
    for (size_t i = 1; i < samples.size(); ++i)
        out.push_back(samples[i] - samples[i - 1]);
    return out;
}

} // namespace

TEST_F(EventAtoms, AFreeClockTicksAtItsRateAndAtMostOncePerSample) {
    struct Case {
        float rate;
        int64_t gap; // 0: no ticks
    } const cases[] = {{1000, 48}, {48000, 1}, {96000, 1}, {0, 0}, {-5, 0}};
    // At 48 kHz a rate of 1000 gives 48000 / 1000 = 48 samples between ticks. A rate of 96000 asks
    // for two ticks per sample and is held to one, so its gap is the same as for 48000. Zero and
    // negative rates give no ticks.
    for (Case const& c : cases) {
        SCOPED_TRACE(c.rate);
        // Only the rate is connected. Inport 1, which switches the sync on in the next test, is
        // left open, so the clock runs free.
        auto p = makeConfiguredProcessor<ClockAtomProcessor>(engine::portList(0, 25, 25, 8), engine::portList(8));
        AudioSource rate(BLOCK, 1);
        rate.setConstant(c.rate);
        p->connectInport(0, rate.port());
        std::vector<int64_t> samples = tickSamples(*p, context, 20);
        if (c.gap == 0) {
            EXPECT_TRUE(samples.empty());
            continue;
        }
        // Twenty chunks are 1280 samples, enough for about 26 ticks at the slowest ticking rate.
        // Without this check a clock that hardly ticked would pass the gap loop unnoticed.
        ASSERT_GT(samples.size(), 10u);
        for (int64_t g : gaps(samples))
            EXPECT_EQ(g, c.gap);
    }
}

// The synced rate is a period in whole notes. While playing, ticks come from the beat positions:
// 0.25 is one beat or 64 samples, giving 1024 / 64 = 16 ticks, and 0.5 gives 8. Stopped, the
// period is timed from the tempo: 0.25 is half a second at 120 bpm, or 24000 samples, so nothing
// falls within the 1024 samples run.
TEST_F(EventAtoms, ASyncedClockTicksOnTheBeatGridWhilePlayingAndAtTheTempoWhenStopped) {
    std::vector<engine::BeatTime> beats(BLOCK);
    std::vector<double> tempos(BLOCK + 1, 120.0);
    context.setTempoArray(tempos.data());
    struct Case {
        float rate;
        bool playing;
        size_t ticks; // over 16 chunks of 64 samples
    } const cases[] = {
        {0.25f, true, 16}, // a beat every 64 samples
        {0.5f, true, 8},     {0.0f, true, 0},
        {-1.0f, true, 0},    {0.25f, false, 0}, // 120 bpm is two beats a second: a whole-note period needs 2 s
        {0.001f, false, 10},                    // ... and a thousandth of one about 96 samples
        {0.0f, false, 0},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(std::to_string(c.rate) + (c.playing ? " playing" : " stopped"));
        // A new processor for each case, so no phase or earlier tick carries over from the one
        // before.
        auto p = makeConfiguredProcessor<ClockAtomProcessor>(engine::portList(0, 25, 25, 8), engine::portList(8));
        AudioSource rate(BLOCK, 1);
        rate.setConstant(c.rate);
        BoolSource sync;
        sync.start(true);
        p->connectInport(0, rate.port());
        p->connectInport(1, sync.port());
        context.setIsPlaying(c.playing);
        size_t ticks = 0;
        std::vector<int64_t> at;
        for (int chunk = 0; chunk < 16; ++chunk) {
            // A beat is 2^32 in this fixed-point format, and 64 samples of 2^26 make one. The cast
            // comes before the multiplication and shift so that they are done in the wide type; by
            // the last chunk the positions are far beyond 32 bits. The grid runs much faster than
            // the 120 bpm in the tempo array, which keeps ticks taken from the grid apart from
            // ticks timed by the tempo.
            for (unsigned i = 0; i < BLOCK; ++i)
                beats[i] = (engine::BeatTime(chunk) * BLOCK + i) << 26; // a 64th of a beat per sample
            context.setBeatTimeArray(beats.data(), nullptr, nullptr);
            p->process(&context);
            for (engine::Event const& e : eventsOf<engine::Event>(p->getOutport(0))) {
                ++ticks;
                at.push_back(int64_t(chunk) * BLOCK + (e.time >> 8));
            }
        }
        // The count alone would also accept sixteen unevenly placed ticks, so the spacing is
        // checked for the one-beat period.
        if (c.playing && c.rate == 0.25f) {
            ASSERT_FALSE(at.empty());
            for (int64_t g : gaps(at))
                EXPECT_EQ(g, 64);
        }
        // Counts on the grid, and counts of zero, must be exact. The stopped clock at 0.001 has a
        // period of 0.002 s or about 96 samples, and 1024 / 96 is 10.67, so where its phase starts
        // decides between 10 and 11 ticks; rounding to whole samples likewise allows each gap to
        // be one off.
        if (c.playing || c.ticks == 0) {
            EXPECT_EQ(ticks, c.ticks);
        } else {
            EXPECT_NEAR(double(ticks), double(c.ticks), 1.0);
            for (int64_t g : gaps(at))
                EXPECT_NEAR(double(g), 96.0, 1.0);
        }
    }
    // Leaves the context stopped and without beat positions, since it belongs to the fixture and
    // outlives the local vector holding them.
    context.setBeatTimeArray(nullptr, nullptr, nullptr);
    context.setIsPlaying(false);
}

namespace {

// A sequencer with its five inputs connected: rate, sync, shuffle, step count and reset. By
// default it is synced, unshuffled, at rate 1 with four steps, and each test changes just what it
// is about. Tests feed it through `run`, which also keeps the sample count going.
class StepSequencing : public EventAtoms {
protected:
    std::unique_ptr<StepSequencerAtomProcessor> p =
        makeConfiguredProcessor<StepSequencerAtomProcessor>(engine::portList(0, 25, 25, 24, 8), engine::portList(24));
    AudioSource rate{BLOCK, 1};
    BoolSource sync, shuffle;
    EventSource<engine::IntEvent> count{24};
    EventSource<engine::Event, false> reset{8};

    void SetUp() override {
        // With the sync on, the rate counts steps per beat, so 1 gives a step on each whole beat
        // and 2 a step on each half. This differs from the synced clock atom, whose rate is a
        // period in whole notes. With the sync off it counts steps per second.
        rate.setConstant(1);
        sync.start(true);
        shuffle.start(false);
        // Placed before any possible sample, so the count of four already holds at the first
        // sample of the first chunk.
        count.add(intAt(INT32_MIN, 4));
        p->connectInport(0, rate.port());
        p->connectInport(1, sync.port());
        p->connectInport(2, shuffle.port());
        p->connectInport(3, count.port());
        p->connectInport(4, reset.port());
    }
    // (sample from the first chunk, step) of every step written over `chunks` chunks.
    std::vector<std::pair<int64_t, int32_t>> run(int chunks, eventtest::TestTransport* transport = nullptr,
                                                 int start = -1) {
        std::vector<std::pair<int64_t, int32_t>> steps;
        for (int c = 0; c < chunks; ++c) {
            if (transport)
                transport->chunk(c == 0 ? start : -1);
            p->process(&context);
            for (engine::IntEvent const& e : newEventsOf<engine::IntEvent>(p->getOutport(0)))
                steps.emplace_back(int64_t(mChunk) * BLOCK + (e.time >> 8), e.value);
            ++mChunk;
            // Drops a reset once its chunk is done, so it acts a single time. Left in place, a
            // reset at sample 10 would fire again 64 samples later and turn the step expected
            // there into another 0.
            reset.nextChunk();
        }
        return steps;
    }
    // For tests where the order of the steps matters and their positions do not.
    static std::vector<int32_t> values(std::vector<std::pair<int64_t, int32_t>> const& steps) {
        std::vector<int32_t> v;
        for (auto const& s : steps)
            v.push_back(s.second);
        return v;
    }
    int mChunk = 0;
};

} // namespace

TEST_F(StepSequencing, FourStepsRunOneTwoThreeZeroOneAndAResetRestartsAtZero) {
    // Steps per second, counted in seconds: at 4096 Hz, 64 a second is one every 64 samples.
    context.setSampleRate(4096);
    // Taken off the beat, the sequencer needs no transport, and `run` is called without one.
    sync.start(false);
    rate.setConstant(64);
    std::vector<std::pair<int64_t, int32_t>> steps = run(5);
    // The index starts at 0 and is advanced before it is written, so the first step heard is 1;
    // after 3, (3 + 1) mod 4 brings back 0.
    EXPECT_EQ(values(steps), (std::vector<int32_t>{1, 2, 3, 0, 1}));
    EXPECT_EQ(steps[0].first, 0) << "the first step is taken at once";
    // A reset at sample 10 of the next chunk, just after its step 2: step 0 there, and the next step a
    // step length later.
    engine::Event r;
    r.time = 10 * 256;
    reset.add(r);
    steps = run(2);
    // Sample 320 continues the old grid with step 2. The reset at 330 writes step 0 and also
    // restarts the step length, so the next step is at 330 + 64 = 394 and the old grid's step at
    // 384 does not come.
    EXPECT_EQ(steps, (std::vector<std::pair<int64_t, int32_t>>{{320, 2}, {330, 0}, {394, 1}}));
}

TEST_F(StepSequencing, AStartAtBeatTwoAndAHalfStepsAtBeatThreeToIndexThree) {
    eventtest::TestTransport transport(context, engine::BeatTime(1) << 26, 120.0); // 64 samples a beat
    // Multiplies before dividing so that the half beat stays exact in integer arithmetic.
    transport.locate(eventtest::TestTransport::BEAT * 5 / 2);
    std::vector<std::pair<int64_t, int32_t>> steps = run(3, &transport, 0);
    ASSERT_GE(steps.size(), 3u);
    // Stopped, the first chunk's first sample already steps (the clock starts at 0); then the start
    // re-aligns: beat 3 lies 32 samples after the start, and its index is 3 mod 4.
    auto beat3 = std::find(steps.begin(), steps.end(), std::pair<int64_t, int32_t>{32, 3});
    ASSERT_NE(beat3, steps.end());
    EXPECT_EQ(*(beat3 + 1), (std::pair<int64_t, int32_t>{96, 0}));  // beat 4
    EXPECT_EQ(*(beat3 + 2), (std::pair<int64_t, int32_t>{160, 1})); // beat 5
}

TEST_F(StepSequencing, TheAlignmentDelayMovesTheStartAndTheGridLater) {
    eventtest::TestTransport transport(context, engine::BeatTime(1) << 26, 120.0);
    transport.locate(eventtest::TestTransport::BEAT * 5 / 2);
    transport.chunk(); // a quiet chunk of history, stopped
    // Sixteen samples, sent the way the atom sends its delay: message 0 with an int.
    std::unique_ptr<engine::Arguments> delay(engine::Arguments::createWithInt(16));
    p->onMessage(0, delay.get());
    run(1); // stopped: the free clock steps; nothing to check here
    std::vector<std::pair<int64_t, int32_t>> steps = run(2, &transport, 0);
    // The start written at the chunk's first sample is heard 16 samples later; beat 3 then 32 after.
    auto beat3 = std::find_if(steps.begin(), steps.end(), [](auto const& s) { return s.second == 3; });
    ASSERT_NE(beat3, steps.end());
    // The 64 is the chunk used by the unchecked run before, 16 is the delay and 32 the half beat
    // from 2.5 to 3, together sample 112. Without the delay, beat 3 would be found at 96.
    EXPECT_EQ(beat3->first, 64 + 16 + 32);
}

// With the groove's shuffle (amount 1, rate 1) every second half beat moves an eighth of a beat later.
TEST_F(StepSequencing, ShuffleDelaysEverySecondHalfBeat) {
    eventtest::TestTransport transport(context, engine::BeatTime(1) << 26, 120.0); // 64 samples a beat
    context.setShuffleSettings(1.0, 1.0);
    shuffle.start(true);
    // Two steps a beat, so a step would fall each 32 samples without shuffle.
    rate.setConstant(2);
    std::vector<std::pair<int64_t, int32_t>> steps = run(3, &transport, 0);
    // An eighth of a beat is 8 samples, so the odd half beats move from 32, 96 and 160 to 40, 104
    // and 168, while those on whole beats stay. The first index is 0 and not 1, because a synced
    // start takes the index from the position: half beat 4, at sample 128, gives 4 mod 4 = 0.
    EXPECT_EQ(steps,
              (std::vector<std::pair<int64_t, int32_t>>{{0, 0}, {40, 1}, {64, 2}, {104, 3}, {128, 0}, {168, 1}}));
    context.setShuffleSettings(0, 0);
}

TEST_F(StepSequencing, AStepCountBelowOneActsAsOne) {
    count.nextChunk();
    // Overwrites the count that carried over from SetUp, which is still the first event of the
    // buffer after moving to the next chunk, so no second event is needed.
    count.buffer()->getEvent(0)->value = 0;
    context.setSampleRate(4096);
    sync.start(false);
    rate.setConstant(64);
    // With the count raised to 1, each step computes (0 + 1) mod 1 = 0. The index doesn't change,
    // and no event is written for it.
    EXPECT_TRUE(run(4).empty()) << "one step only: the index stays 0";
    EXPECT_EQ(p->getStepCount(), 1);
    EXPECT_EQ(p->getCurrentStep(), 0);
}

// Inport 0 sets the count and inport 1 adds to it; each incoming event writes the new count at its
// own time. The count is kept from one chunk to the next.
TEST_F(EventAtoms, TheCounterSetsAddsAndWrapsAboveFifteenOnly) {
    auto p = makeConfiguredProcessor<IntCounterProcessor>(engine::portList(13, 13), engine::portList(13));
    EventSource<engine::IntEvent, false> set(13), add(13);
    p->connectInport(0, set.port());
    p->connectInport(1, add.port());
    set.add(intAt(0, 14));
    add.add(intAt(256, 1));
    add.add(intAt(512, 1));
    p->process(&context);
    // Set to 14 at sample 0, then 14 + 1 = 15 at sample 1, and at sample 2 the 16 goes above the
    // limit and becomes 0.
    std::vector<engine::IntEvent> out = eventsOf<engine::IntEvent>(p->getOutport(0));
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(out[0].value, 14);
    EXPECT_EQ(out[1].value, 15);
    EXPECT_EQ(out[2].value, 0);
    EXPECT_EQ(out[2].time, 512);
    set.nextChunk();
    add.nextChunk();
    // At equal times the add goes first; there is no lower wrap.
    set.add(intAt(100, 0));
    add.add(intAt(100, 7));
    add.add(intAt(200, -1));
    p->process(&context);
    out = eventsOf<engine::IntEvent>(p->getOutport(0));
    ASSERT_EQ(out.size(), 3u);
    // From the 0 left by the first chunk, the add gives 7 and the set at the same time then puts
    // it back to 0; the later -1 goes below zero and stays there. Handled the other way round, the
    // outputs would be 0, 7 and 6.
    EXPECT_EQ(out[0].value, 7);
    EXPECT_EQ(out[1].value, 0);
    EXPECT_EQ(out[2].value, -1);
}

TEST_F(EventAtoms, TheRepeaterMakesThreeCopiesOfAQuarterOverASecondAndRestartsOnANewEvent) {
    // A separate context, as the period and duration are in seconds: at 256 Hz the period is 64
    // samples and the duration 256, which keeps the positions small.
    engine::Context slow = makeContext(BLOCK, 256); // a quarter second is 64 samples
    auto p = makeConfiguredProcessor<EventRepeaterAtomProcessor>(engine::portList(9, 0, 0), engine::portList(9));
    EventSource<engine::FloatEvent, false> in(9);
    AudioSource period(BLOCK, 1), duration(BLOCK, 1);
    period.setConstant(0.25f);
    duration.setConstant(1.0f);
    p->connectInport(0, in.port());
    p->connectInport(1, period.port());
    p->connectInport(2, duration.port());
    // `first` is the number of the first chunk in this call, so that positions run on over several
    // calls. The input is cleared after each chunk; otherwise the same event would start a new
    // series in the next one.
    auto runChunks = [&](int chunks, int first) {
        std::vector<std::pair<int64_t, float>> events;
        for (int c = 0; c < chunks; ++c) {
            p->process(&slow);
            for (engine::FloatEvent const& e : eventsOf<engine::FloatEvent>(p->getOutport(0)))
                events.emplace_back(int64_t(first + c) * BLOCK + (e.time >> 8), e.value);
            in.nextChunk();
        }
        return events;
    };
    in.add(floatAt(5 * 256, 0.7f));
    auto events = runChunks(6, 0);
    // The event itself and three copies, 64 samples apart. A fourth copy would be at 5 + 256 =
    // 261, where the second is over. The run goes on to sample 384, so a copy too many would be
    // noticed.
    EXPECT_EQ(events, (std::vector<std::pair<int64_t, float>>{{5, 0.7f}, {69, 0.7f}, {133, 0.7f}, {197, 0.7f}}));
    // A new event in the middle of a series starts a new one.
    in.add(floatAt(0, 0.2f));
    events = runChunks(1, 6);
    in.add(floatAt(32 * 256, 0.9f));
    auto more = runChunks(5, 7);
    events.insert(events.end(), more.begin(), more.end());
    // The first series would have continued at 512, but the event at 448 + 32 = 480 replaces it,
    // and the rest follows the new event's time and value. Its own series ends before 480 + 256 =
    // 736, which is still within the chunks run.
    EXPECT_EQ(events, (std::vector<std::pair<int64_t, float>>{
                          {384, 0.2f}, {448, 0.2f}, {480, 0.9f}, {544, 0.9f}, {608, 0.9f}, {672, 0.9f}}));
    p->stopProcessing();
    EXPECT_EQ(p->getRepeatsLeft(), 0);
}

TEST_F(EventAtoms, TheDecimalFilterComparesByItsOrdinalAndTurnsTriggersIntoOnesAndZeros) {
    struct Case {
        int32_t comparison;
        double v, c;
        bool passes;
    } const cases[] = {
        {0, 0.5, 0.5, true},   {0, 0.6, 0.5, false},  {1, 0.5, 0.5, false}, {1, 0.6, 0.5, true},  {2, 0.4, 0.5, true},
        {2, 0.5, 0.5, false},  {3, 0.5, 0.5, true},   {3, 0.4, 0.5, false}, {4, 0.5, 0.5, true},  {4, 0.6, 0.5, false},
        {5, 0.6, 0.5, true},   {5, 0.5, 0.5, false},  {6, 0.5, 0.5, true},  {6, 0.6, 0.5, false}, {7, 0.5, 0.5, true},
        {7, 0.4, 0.5, false},  {8, 0.4, 0.5, true},   {8, 0.5, 0.5, false}, {9, 0.6, 0.5, true},  {9, 0.5, 0.5, false},
        {10, 0.6, 0.5, false}, {-1, 0.6, 0.5, false},
    };
    // The numbers are the comparison's ids: 1 is "greater than" and 5 "not equal", as the atom
    // holds and sends them. Pairs at and beside 0.5 separate strict comparisons from those that
    // include equality. The ids just outside the table, 10 and -1, pass nothing.
    for (Case const& c : cases)
        EXPECT_EQ(DecimalEventFilterAtomProcessor::passes(c.comparison, c.v, c.c), c.passes)
            << c.comparison << " " << c.v;

    auto filter = modeltest::withDefaults<DecimalEventFilterAtom>(DecimalEventFilterAtomClass::getInstance());
    auto decimals =
        atomtest::madeFor<DecimalEventFilterAtomProcessor>(filter.get(), engine::portList(9), engine::portList(9));
    EventSource<engine::FloatEvent, false> in(9);
    decimals->connectInport(0, in.port());
    in.add(floatAt(0, 0.5f));
    in.add(floatAt(256, 0.6f));
    decimals->process(&context);
    // The new atom's default is greater than 0.5, so the 0.5 is stopped, being equal, and the 0.6
    // goes through with its time and value unchanged.
    std::vector<engine::FloatEvent> out = eventsOf<engine::FloatEvent>(decimals->getOutport(0));
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].time, 256);
    EXPECT_EQ(out[0].value, 0.6f);

    // The same atom with a note trigger input: an on becomes 1.0 and an off 0.0 before the
    // comparison, so only the on is above 0.5. The velocity plays no part, as 100 still comes out
    // as 1.
    auto triggers =
        atomtest::madeFor<DecimalEventFilterAtomProcessor>(filter.get(), engine::portList(14), engine::portList(9));
    EventSource<engine::NoteTriggerEvent, false> notes(14);
    triggers->connectInport(0, notes.port());
    notes.add(triggerAt(0, true, 100));
    notes.add(triggerAt(512, false, 64));
    triggers->process(&context);
    out = eventsOf<engine::FloatEvent>(triggers->getOutport(0));
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].time, 0);
    EXPECT_EQ(out[0].value, 1.0f);
}

TEST_F(EventAtoms, NoteTriggersBecomeAVelocityGainAndAOne) {
    struct Case {
        float range;
        int velocity;
        float gain;
    } const cases[] = {{0, 1, 1.0f}, {0, 64, 1.0f}, {0, 127, 1.0f}, {20, 127, 1.0f}, {20, 0, 0.1f}, {40, 0, 0.01f}};
    for (Case const& c : cases) {
        SCOPED_TRACE(std::to_string(c.range) + " dB, velocity " + std::to_string(c.velocity));
        auto p = makeConfiguredProcessor<NoteEventToDecimalEventAtomProcessor>(engine::portList(14, 0),
                                                                               engine::portList(9, 9));
        EventSource<engine::NoteTriggerEvent, false> notes(14);
        AudioSource range(BLOCK, 1);
        range.setConstant(c.range);
        p->connectInport(0, notes.port());
        p->connectInport(1, range.port());
        notes.add(triggerAt(768, true, c.velocity));
        notes.add(triggerAt(1024, false, c.velocity));
        p->process(&context);
        std::vector<engine::FloatEvent> gains = eventsOf<engine::FloatEvent>(p->getOutport(0));
        std::vector<engine::FloatEvent> ones = eventsOf<engine::FloatEvent>(p->getOutport(1));
        // The off trigger at time 1024 must add nothing, so each outport has one event, the one of
        // the on.
        ASSERT_EQ(gains.size(), 1u);
        ASSERT_EQ(ones.size(), 1u);
        EXPECT_EQ(gains[0].time, 768);
        EXPECT_NEAR(gains[0].value, c.gain, 1e-6f);
        EXPECT_EQ(ones[0].value, 1.0f);
    }
}

TEST_F(EventAtoms, AHeldImpulseHoldsTheEventsValueThenSettlesToAConstantZero) {
    auto p = makeConfiguredProcessor<HeldImpulseAtomProcessor>(engine::portList(9, 0), engine::portList(0));
    EventSource<engine::FloatEvent, false> in(9);
    AudioSource hold(BLOCK, 1);
    // The hold time is in seconds; this is ten samples at 48 kHz.
    hold.setConstant(10.0f / 48000);
    p->connectInport(0, in.port());
    p->connectInport(1, hold.port());
    in.add(floatAt(3 * 256, 0.5f));
    p->process(&context);
    engine::AudioBuffer const* out = audioOf(p.get());
    EXPECT_FALSE(out->isCompressed());
    // The event at sample 3 holds its value for samples 3 to 12, and 13 is the first zero again.
    // The buffer has to be written out in full here, since its value changes within the chunk.
    for (unsigned i = 0; i < BLOCK; ++i)
        EXPECT_EQ(out->data()[i], i >= 3 && i < 13 ? 0.5f : 0.0f) << i;
    in.nextChunk();
    p->process(&context);
    // Nothing is left to hold in the second chunk, so the output is given as one constant value
    // and not as 64 written zeros.
    EXPECT_TRUE(audioOf(p.get())->isCompressed());
    EXPECT_TRUE(audioOf(p.get())->isSilent());
}

// --- The pulse oscillator ---

namespace {

// Turns off sleeping by level. The output in this test is silent throughout, and the root must not
// take that as a reason to stop running its children.
class PulseRootNode final : public mvr::core::RootGenericModuleNode {
public:
    using RootGenericModuleNode::RootGenericModuleNode;
    bool shouldAutoSleepBasedOnThreshold() override { return false; }
};

class PulseRoot final : public mvr::core::PluginRootGenericModule {
public:
    // Hands out the non-sleeping node above; the caller takes ownership of it.
    mvr::core::EngineObjectNode* doCreateNode() override { return new PulseRootNode(this); }
};

} // namespace

// It has no processor: built, connected and run inside a root module, its node answers no outport, its
// consumer is connected to nothing and reads silence, and nothing fails.
TEST_F(EventAtoms, APulseOscillatorInARootModuleGivesItsConsumersSilence) {
    // Declared before the engine, which gets a raw pointer to it, so that the device is destroyed
    // after the engine.
    SmartPtr<rootnodetest::RecordingDevice> device(new rootnodetest::RecordingDevice(2));
    rootnodetest::TestEngine running(device.get(), BLOCK);
    auto root = componenttest::makeJournaling<PulseRoot>();
    root->setSleepLevelThreshold(-96.0);
    root->setSleepLevelTimeout(0.05);
    // The cast is valid because PulseRoot makes a PulseRootNode, which derives from this type.
    std::unique_ptr<mvr::core::RootGenericModuleNode> rootNode(
        static_cast<mvr::core::RootGenericModuleNode*>(root->doCreateNode()));
    rootNode->init();

    auto audioPort = [] { return componenttest::make<mvr::core::Port>(mvr::core::AudioPortClass::getInstance()); };
    auto pulse = componenttest::make<PulseOscillatorAtom>(PulseOscillatorAtomClass::getInstance());
    auto pulseOut = audioPort();
    // Ports are added before the node hierarchy is made, so that the node is built with them; the
    // count of one outport below relies on it.
    pulse->doAddOutPort(pulseOut.get(), 0);
    auto abs = componenttest::make<AbsAtom>(AbsAtomClass::getInstance());
    auto absIn = audioPort(), absOut = audioPort();
    abs->doAddInPort(absIn.get(), 0);
    abs->doAddOutPort(absOut.get(), 0);
    std::unique_ptr<mvr::core::AbstractAtomNode> pulseNode(
        static_cast<mvr::core::AbstractAtomNode*>(pulse->createEngineObjectNodeHierarchy()));
    std::unique_ptr<mvr::core::AbstractAtomNode> absNode(
        static_cast<mvr::core::AbstractAtomNode*>(abs->createEngineObjectNodeHierarchy()));
    // The port is still counted, but there is no processor to provide an outport, so asking for it
    // gives null. The absolute-value atom does have a processor and serves as the consumer.
    EXPECT_TRUE(pulseNode->getProcessors().empty());
    EXPECT_EQ(pulseNode->getNumOutPorts(), 1u);
    EXPECT_EQ(pulseNode->getOutport(0), nullptr);
    ASSERT_EQ(absNode->getProcessors().size(), 1u);

    // The order of setup matters: children are added between the root's init and afterInit,
    // connections are made after that, and the process functions are configured once the
    // connections are known. The pulse comes before its consumer in the list.
    rootNode->doAddChildNode(mvr::core::RootGenericModule::COMPONENTS_TO_EXECUTE, pulseNode.get(), 0);
    rootNode->doAddChildNode(mvr::core::RootGenericModule::COMPONENTS_TO_EXECUTE, absNode.get(), 1);
    rootNode->afterInit();
    rootNode->connect(pulseNode.get(), 0, absNode.get(), 0, false, 0.0);
    // Connecting from a null outport must leave the consumer's inport open and not fail; an open
    // inport reads as silence.
    EXPECT_FALSE(absNode->getProcessors()[0]->getInport(0)->isConnected());
    pulseNode->configureProcessFunc();
    absNode->configureProcessFunc();
    rootNode->wakeUp();
    for (int i = 0; i < 8; ++i)
        rootNode->processf(running.context());
    auto* out = dynamic_cast<engine::AudioOutport*>(absNode->getOutport(0));
    ASSERT_NE(out, nullptr);
    EXPECT_TRUE(out->getBuffer()->isSilent());
    // The root holds plain pointers to both children, so it has to go first. Left to scope exit,
    // the nodes would be destroyed in reverse order of declaration, with the children gone before
    // the root.
    rootNode.reset();
    absNode.reset();
    pulseNode.reset();
}
