// Integer, indexed and boolean parameters and the trigger atom: which members the compact-binary encoding
// writes, the engine's reducible operations with their parameters, and what the atoms send their nodes.
#include "model-gen/mavro_core/BooleanValueAtomClass.h"
#include "model-gen/mavro_core/ChainSelectorIndexedValueAtomClass.h"
#include "model-gen/mavro_core/CrossfadeModeValueAtomClass.h"
#include "model-gen/mavro_core/DeviceEnabledValueAtomClass.h"
#include "model-gen/mavro_core/DiscreteValueAtomClass.h"
#include "model-gen/mavro_core/IndexedValueAtomClass.h"
#include "model-gen/mavro_core/IndexedValueItemBase.h"
#include "model-gen/mavro_core/IndexedValueItemClass.h"
#include "model-gen/mavro_core/IndexedValueTypeBase.h"
#include "model-gen/mavro_core/IndexedValueTypeClass.h"
#include "model-gen/mavro_core/IntegerValueAtomClass.h"
#include "model-gen/mavro_core/IntegerValueTypeBase.h"
#include "model-gen/mavro_core/IntegerValueTypeClass.h"
#include "model-gen/mavro_core/MavroDocumentClass.h"
#include "model-gen/mavro_core/MuteValueAtomClass.h"
#include "model-gen/mavro_core/TriggerAtomClass.h"
#include "model-gen/mavro_core/ValueAtomClass.h"
#include "model-gen/test/ComponentTestSupport.h"
#include "model-gen/test/DocumentTestSupport.h"
#include "pindra/core/AttributeDefinition.h"
#include "pindra/core/OperationDefinition.h"
#include "pindra/core/ParameterDefinition.h"
#include "pindra/core/PropertyDefinition.h"
#include "src/main/cpp/core/Arguments.h"
#include "src/main/cpp/test/EngineTestSupport.h"
#include "src/main/model-cpp/atoms/values/BooleanValueAtom.h"
#include "src/main/model-cpp/atoms/values/BooleanValueAtomNode.h"
#include "src/main/model-cpp/atoms/values/IndexedValueAtom.h"
#include "src/main/model-cpp/atoms/values/IndexedValueAtomNode.h"
#include "src/main/model-cpp/atoms/values/IntegerValueAtom.h"
#include "src/main/model-cpp/atoms/values/IntegerValueAtomNode.h"
#include "src/main/model-cpp/atoms/values/TriggerAtom.h"
#include "src/main/model-cpp/atoms/values/ValueAtomNode.h"
#include "src/main/model-cpp/device/DeviceEnabledValueAtom.h"
#include "src/main/model-cpp/document/MavroDocument.h"

#include <gtest/gtest.h>

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer's count of the heap's live bytes.
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using base::core::SmartPtr;
using modeltest::text;
using namespace mvr::core;

// Searches the class's property definitions for id 702, the value type relationship, and reports
// whether its value would be written: a transient property is not. The first match decides.
bool writesValueType(pindra::core::ClassDefinition const* definition) {
    for (pindra::core::PropertyDefinition* property : definition->getPropertyDefinitions())
        if (property->getId() == 702)
            return !property->isTransient();
    // ADD_FAILURE records the failure but lets the function go on, so a result is still needed.
    // The false alone would satisfy the cases that expect no value type on the wire; the recorded
    // failure keeps those from passing when the property is absent.
    ADD_FAILURE() << "no value type";
    return false;
}

// The class's own operations after the value atom's: "id name(parameters) reducible".
std::vector<std::string> valueOperations(pindra::core::ClassDefinition const* definition) {
    std::vector<std::string> out;
    for (pindra::core::OperationDefinition* operation : definition->getOperationDefinitions()) {
        int32_t const id = operation->getId();
        // These five ids are skipped so that the expected lists hold just what each class adds. An
        // operation with any other id becomes an extra line and breaks the exact comparison in the
        // schema test.
        if (id == 2997 || id == 2998 || id == 950 || id == 10744 || id == 10745)
            continue;
        std::string line = std::to_string(id) + " " + text(operation->getName()) + "(";
        // The separator goes in front of each name but the first, so an operation without
        // parameters ends up as "name()".
        for (uint64_t i = 0; i < operation->getParameterDefinitionCount(); ++i)
            line += (i ? ", " : "") + text(operation->getParameterDefinitionAt(i)->getName());
        out.push_back(line + (operation->canBeReduced() ? ") reducible" : ")"));
    }
    return out;
}

} // namespace

// The table pairs each class with whether its value type is written. Both kinds occur among the
// indexed and the boolean atoms, so the setting belongs to the single class and not to the kind of
// value.
TEST(DiscreteValueAtomSchema, OnlyTheSpecialAtomsKeepTheirValueTypesOffTheWire) {
    struct Case {
        pindra::core::ClassDefinition const* definition;
        bool written;
    } const cases[] = {
        {IndexedValueAtomClass::getInstance(), true},        {ChainSelectorIndexedValueAtomClass::getInstance(), true},
        {CrossfadeModeValueAtomClass::getInstance(), false}, {BooleanValueAtomClass::getInstance(), true},
        {MuteValueAtomClass::getInstance(), false},          {DeviceEnabledValueAtomClass::getInstance(), false},
        {IntegerValueAtomClass::getInstance(), true},
    };
    // The table above holds just pointers to the class definitions; their properties are read in
    // the loop, after the model has been registered.
    modeltest::registeredModel();
    for (Case const& c : cases)
        EXPECT_EQ(writesValueType(c.definition), c.written) << text(c.definition->getName());
}

// The lists are compared whole, so the order of the operations counts as well as their ids,
// parameter names and reducibility. The same operation name has another id in each class:
// automation playback is 1160 for integers, 1159 for indexed values and 1158 for booleans.
TEST(DiscreteValueAtomSchema, EngineOperationsAreReducibleWithTheirParameterNames) {
    modeltest::registeredModel();
    EXPECT_EQ(valueOperations(IntegerValueAtomClass::getInstance()),
              (std::vector<std::string>{"1160 set_value_from_automation_playback(item_id) reducible",
                                        "9803 set_document_value_from_engine(value, hardware_control) reducible"}));
    EXPECT_EQ(valueOperations(IndexedValueAtomClass::getInstance()),
              (std::vector<std::string>{"1159 set_value_from_automation_playback(item_id) reducible",
                                        "9802 set_document_value_from_engine(item_id, hardware_control) reducible",
                                        "7354 invalidate_value_type()"}));
    // The boolean's operations take the value itself, whereas the indexed atom's take an item id,
    // because its model value is an id and not a position.
    EXPECT_EQ(valueOperations(BooleanValueAtomClass::getInstance()),
              (std::vector<std::string>{"1158 set_value_from_automation_playback(value) reducible",
                                        "9801 set_document_value_from_engine(value, hardware_control) reducible"}));
}

TEST(DiscreteValueAtomSchema, EveryTriggerToggleIsItsOwnChange) {
    modeltest::registeredModel();
    pindra::core::AttributeDefinition const* toggle =
        TriggerAtomClass::getInstance()->getTriggerToggleAttributeDefinition();
    EXPECT_EQ(toggle->getId(), 617);
    EXPECT_TRUE(toggle->isTransient());
    EXPECT_TRUE(toggle->isSettable());
    EXPECT_FALSE(toggle->isObservable());
    // Two toggles must not be merged into one, since each of them fires the trigger. This is the
    // opposite of the value operations above, where a later report may replace an earlier one.
    EXPECT_FALSE(toggle->canChangesBeReduced());
}

// --- what the atoms send their nodes ---

namespace {

// Turns one argument into text for the journal, choosing the getter by the slot's type so that no
// slot is read as a type it does not hold. A pointer becomes a fixed word because its address
// differs from run to run; a type not listed here, such as a double, becomes "?".
std::string slot(engine::Arguments const* arguments, size_t i) {
    switch (arguments->getSlotType(i)) {
    case engine::Arguments::BOOL:
        return arguments->getBool(i) ? "true" : "false";
    case engine::Arguments::INT:
        return std::to_string(arguments->getInt(i));
    case engine::Arguments::POINTER:
        return "pointer";
    default:
        return "?";
    }
}

// A node of the given kind that writes down each message with its arguments.
template <typename Base, typename ModelAtom>
class RecordingNode : public Base {
public:
    // The journal is borrowed, not owned, so it must outlive the node. The fixture declares its
    // log ahead of its nodes, and members are destroyed in reverse order.
    RecordingNode(ModelAtom const* atom, componenttest::Journal* log) : Base(atom), mLog(log) {}
    // Arguments may be null, as for a trigger's message; the line is then just "message 0". The
    // message is still handed to Base after it has been written down, so the node's own state
    // changes as usual and tests can check both the journal and the node.
    void onMessage(unsigned int message, engine::Arguments const* arguments) override {
        std::string line = "message " + std::to_string(message);
        if (arguments != nullptr)
            for (int i = 0; i < arguments->getCount(); ++i)
                line += " " + slot(arguments, size_t(i));
        mLog->push_back(line);
        Base::onMessage(message, arguments);
    }

private:
    componenttest::Journal* mLog;
};

// A model atom that differs from ModelAtom only in the node it creates. The node class is a
// parameter because the atoms need different bases: the integer atom's recorder stands on the
// plain ValueAtomNode, so tests of the integer range use an unmodified atom instead.
template <typename ModelAtom, typename Node>
class Recording : public ModelAtom {
public:
    explicit Recording(componenttest::Journal* log) : mLog(log) {}
    // The new node is returned as a raw pointer and belongs to the caller; withNode puts the
    // hierarchy it gets into a unique_ptr.
    EngineObjectNode* doCreateNode() override { return new Node(this, mLog); }

private:
    componenttest::Journal* mLog;
};

using RecordingIntegerAtom = Recording<IntegerValueAtom, RecordingNode<ValueAtomNode, IntegerValueAtom>>;
using RecordingTriggerAtom = Recording<TriggerAtom, RecordingNode<AbstractAtomNode, TriggerAtom>>;
using RecordingIndexedAtom = Recording<IndexedValueAtom, RecordingNode<IndexedValueAtomNode, IndexedValueAtom>>;
using RecordingBooleanAtom = Recording<BooleanValueAtom, RecordingNode<BooleanValueAtomNode, BooleanValueAtom>>;

// Shared ground for the tests of atoms and their nodes: the recording nodes write to one log, and
// the fixture owns the nodes that withNode creates. Tests clear the nodes themselves before they
// check the pools and before their local atoms go out of scope.
class DiscreteValueAtoms : public componenttest::NodeChangeFixture {
protected:
    // Trigger atoms build their processors for it.
    engine::test::TestEngine engine{64};

    void TearDown() override {
        // Nodes left over, for instance after an ASSERT ended a test early, are deleted before the
        // base fixture tears down what it set up.
        nodes.clear();
        NodeChangeFixture::TearDown();
    }
    template <typename T>
    SmartPtr<T> withNode(SmartPtr<T> atom) {
        // The node is appended, so nodes.back() is the node of the atom passed last; the tests
        // fetch their node that way. The atom must be fully set up beforehand, value type
        // included, because the node is built from it here.
        nodes.emplace_back(atom->createEngineObjectNodeHierarchy());
        return atom;
    }
    // Swapping with an empty journal hands over the lines and clears the log in one step, so each
    // call returns only what arrived since the one before. Tests also call it just to discard what
    // the node's creation may have logged.
    componenttest::Journal take() {
        componenttest::Journal taken;
        taken.swap(log);
        return taken;
    }

    componenttest::Journal log;
    std::vector<std::unique_ptr<EngineObjectNode>> nodes;
};

} // namespace

TEST_F(DiscreteValueAtoms, EveryIntegerFromTheApplicationSendsMessageTwoWithThePresetFlag) {
    // The flag is read through a static function and so is shared beyond this test's document. It
    // is saved here and put back at the end; the checks between are EXPECTs, which do not leave
    // the test early, so the restoring line is reached.
    bool const before = MavroDocument::isAssigningPresetToADevice();
    auto document = componenttest::make<MavroDocument>(MavroDocumentClass::getInstance());
    struct Case {
        int32_t value;
        bool preset;
        char const* sent;
    } const cases[] = {
        {0, false, "message 2 0 false"}, // unchanged, sent all the same
        {-2147483648, false, "message 2 -2147483648 false"},
        {2147483647, true, "message 2 2147483647 true"},
        {7, false, "message 2 7 false"},
    };
    {
        auto atom = withNode(componenttest::makeJournaling<RecordingIntegerAtom>(&log));
        EXPECT_EQ(atom->getValue(), 0);
        take();
        for (Case const& c : cases) {
            // The flag is set before the change because the message carries its state as the last
            // argument: the third case sends 2147483647 with true, the next one 7 with false
            // again.
            document->doSetIsAssigningPreset(c.preset);
            change([&] {
                IntegerValueAtomClass::getInstance()->getValueAttributeDefinition()->doSetValue(atom.get(), c.value);
            });
            EXPECT_EQ(take(), componenttest::Journal{c.sent});
            EXPECT_EQ(atom->getValue(), c.value);
        }
        // The node was built with a pointer to the atom, so it goes first, while the atom of this
        // block is still alive.
        nodes.clear();
    }
    document->doSetIsAssigningPreset(before);
    // Without a node the value is only stored.
    auto alone = componenttest::makeJournaling<RecordingIntegerAtom>(&log);
    change([&] { alone->doSetValue(-5); });
    EXPECT_EQ(alone->getValue(), -5);
    EXPECT_TRUE(log.empty());
    expectPoolsBack();
}

TEST_F(DiscreteValueAtoms, EveryTriggerToggleFiresOnceAtTheNode) {
    auto atom = withNode(componenttest::makeJournaling<RecordingTriggerAtom>(&log));
    take();
    // The sequence holds a rise, a fall and a repeat. Three equal lines show that neither the
    // direction nor an unchanged value matters to the node, and that the message carries no toggle
    // state.
    for (bool toggle : {true, false, false})
        change([&] {
            TriggerAtomClass::getInstance()->getTriggerToggleAttributeDefinition()->doSetValue(atom.get(), toggle);
        });
    EXPECT_EQ(take(), (componenttest::Journal{"message 0", "message 0", "message 0"})) << "the last one unchanged";
    EXPECT_FALSE(atom->getTriggerToggle());
    auto alone = componenttest::makeJournaling<RecordingTriggerAtom>(&log);
    change([&] { alone->doSetTriggerToggle(true); });
    EXPECT_TRUE(alone->getTriggerToggle());
    EXPECT_TRUE(log.empty()) << "no node: nothing fires";
    nodes.clear();
    expectPoolsBack();
}

TEST_F(DiscreteValueAtoms, IntegerReportsComeBackAsReducibleInvocations) {
    auto atom = withNode(componenttest::makeJournaling<RecordingIntegerAtom>(&log));
    // The id names the atom in what is sent to the client: it shows up as object_id in the
    // requests that are listed without describeInvocations.
    atom->initId(70);
    // The qualified call runs the base class's version without virtual dispatch, and outside
    // change(), so it only prepares the model's value and is not one of the application's changes
    // under test.
    atom->IntegerValueAtomBase::doSetValue(4);
    EngineObjectNode* node = nodes.back().get();
    // All three reports are queued before idle() runs, so they are reduced to one invocation with
    // the last value, 9. INT32_MIN in the middle leaves no trace.
    for (int32_t value : {5, INT32_MIN, 9})
        node->sendMessage(ValueAtom::REPORT_AUTOMATION_VALUE, engine::Arguments::createWithInt(value));
    EXPECT_EQ(documenttest::sentBy(
                  atom.get(), [&](pindra::client::Client*) { idle(); }, documenttest::describeInvocations),
              std::vector<std::string>{"1160 9"});
    EXPECT_EQ(atom->getValue(), 4) << "automation playback stores nothing";
    node->sendMessage(ValueAtom::REPORT_ENGINE_VALUE, engine::Arguments::createWithInt(2147483647));
    node->sendMessage(ValueAtom::REPORT_ENGINE_VALUE, engine::Arguments::createWithInt(-3));
    // Of 2147483647 and -3 only the later one is sent. The second argument is the operation's
    // hardware_control, null here because the report names no control.
    EXPECT_EQ(documenttest::sentBy(
                  atom.get(), [&](pindra::client::Client*) { idle(); }, documenttest::describeInvocations),
              std::vector<std::string>{"9803 -3 null_protocol_value"});
    EXPECT_EQ(atom->getValue(), -3) << "stored, not reported";
    // A report that carries no int32 is none of these.
    node->sendMessage(ValueAtom::REPORT_ENGINE_VALUE, engine::Arguments::createWithDouble(1.5));
    EXPECT_EQ(documenttest::sentBy(
                  atom.get(), [&](pindra::client::Client*) { idle(); }, documenttest::describeInvocations),
              std::vector<std::string>{});
    EXPECT_EQ(atom->getValue(), -3);
    nodes.clear();
    expectPoolsBack();
}

namespace {

// An indexed value type whose items carry these ids, in order.
SmartPtr<IndexedValueTypeBase> itemsWithIds(std::vector<int32_t> const& ids) {
    auto type = modeltest::withDefaults<IndexedValueTypeBase>(IndexedValueTypeClass::getInstance());
    for (int32_t id : ids) {
        auto item = modeltest::withDefaults<IndexedValueItemBase>(IndexedValueItemClass::getInstance());
        item->doSetId(id);
        // Adding at the current count appends, so an item's index equals its place in ids. The
        // tests depend on this, since the node works with positions and the model with ids.
        // Repeated ids are kept as separate items.
        type->doAddItem(item.get(), type->getItemCount());
    }
    return type;
}

template <typename Atom>
SmartPtr<Atom> typed(SmartPtr<Atom> atom, pindra::core::ModelObject* type) {
    // Sets the value type directly through its relationship definition. This has to come before
    // withNode, as the node takes its list of item ids from the type when it is created.
    ValueAtomClass::getInstance()->getValueTypeRelationshipDefinition()->initValue(atom.get(), type);
    return atom;
}

// Runs act and returns the invocations sent meanwhile. Reports from a node are delivered by
// idle(), so act must call it itself; otherwise they would fall outside the stretch that is
// watched.
std::vector<std::string> invocationsAfter(pindra::core::ModelObject* atom, std::function<void()> const& act) {
    return documenttest::sentBy(
        atom, [&](pindra::client::Client*) { act(); }, documenttest::describeInvocations);
}

} // namespace

TEST_F(DiscreteValueAtoms, AnIndexedValueSendsTheItemsPositionEvenWhenUnchanged) {
    auto type = itemsWithIds({5, 2, 5});
    auto atom = withNode(typed(componenttest::makeJournaling<RecordingIndexedAtom>(&log), type.get()));
    take();
    struct Case {
        int32_t id;
        char const* sent;
    } const cases[] = {
        {2, "message 2 1 false"},
        {5, "message 2 0 false"}, // the first of two items with the id
        {3, "message 2 -1 false"},
        {3, "message 2 -1 false"}, // unchanged, sent all the same
    };
    for (Case const& c : cases) {
        change(
            [&] { IndexedValueAtomClass::getInstance()->getValueAttributeDefinition()->doSetValue(atom.get(), c.id); });
        EXPECT_EQ(take(), componenttest::Journal{c.sent}) << c.id;
        // The model keeps the id as given, even 3, which the list lacks; only the node's message
        // turns it into -1.
        EXPECT_EQ(atom->getValue(), c.id);
    }
    auto const* node = static_cast<IndexedValueAtomNode const*>(nodes.back().get());
    // An id the list lacks (-1) keeps the position of the last item chosen.
    EXPECT_EQ(node->getValue(), 0);
    // The highest position, one less than the three items.
    EXPECT_EQ(node->getMax(), 2);
    nodes.clear();
    expectPoolsBack();
}

TEST_F(DiscreteValueAtoms, IndexedReportsCarryTheIdOfTheItemAtThePosition) {
    auto type = itemsWithIds({5, 2, 5});
    auto atom = withNode(typed(componenttest::makeJournaling<RecordingIndexedAtom>(&log), type.get()));
    atom->initId(71);
    atom->IndexedValueAtomBase::doSetValue(2);
    EngineObjectNode* node = nodes.back().get();
    struct Case {
        char const* name;
        unsigned int message;
        int32_t position;
        std::vector<std::string> sent;
        int32_t stored;
    } const cases[] = {
        {"automation playback: the id, nothing stored", ValueAtom::REPORT_AUTOMATION_VALUE, 1, {"1159 2"}, 2},
        {"a control: the id, stored without a report",
         ValueAtom::REPORT_ENGINE_VALUE,
         2,
         {"9802 5 null_protocol_value"},
         5},
        {"a position below the items", ValueAtom::REPORT_ENGINE_VALUE, -1, {}, 5},
        {"a position past the items", ValueAtom::REPORT_ENGINE_VALUE, 3, {}, 5},
        {"a stale automation position", ValueAtom::REPORT_AUTOMATION_VALUE, 7, {}, 5},
    };
    // The rows share one atom, so their order matters: the second row stores 5, the id at position
    // 2, and the rows after it expect that 5 to remain because their positions are ignored.
    for (Case const& c : cases) {
        EXPECT_EQ(invocationsAfter(atom.get(),
                                   [&] {
                                       node->sendMessage(c.message, engine::Arguments::createWithInt(c.position));
                                       idle();
                                   }),
                  c.sent)
            << c.name;
        EXPECT_EQ(atom->getValue(), c.stored) << c.name;
    }
    // The id stored from a control reaches the application only as the invocation, not as a change.
    EXPECT_EQ(documenttest::sentBy(atom.get(),
                                   [&](pindra::client::Client*) {
                                       // Here sentBy gets no describer, so a change of the
                                       // attribute would be listed too. Position 1 holds id 2,
                                       // which differs from the stored 5, so a real change of
                                       // value takes place and still only the invocation is seen.
                                       node->sendMessage(ValueAtom::REPORT_ENGINE_VALUE,
                                                         engine::Arguments::createWithInt(1));
                                       idle();
                                   }),
              std::vector<std::string>{"invoke_operation_request object_id=71 operation_id=9802"});
    EXPECT_EQ(atom->getValue(), 2);
    nodes.clear();
    expectPoolsBack();
}

TEST_F(DiscreteValueAtoms, AChosenPositionInsideTheListIsSetAndReportedAndOneOutsideIsIgnored) {
    auto type = itemsWithIds({5, 2, 8});
    auto atom = withNode(typed(componenttest::makeJournaling<RecordingIndexedAtom>(&log), type.get()));
    atom->initId(72);
    // The model holds 5 throughout, as automation playback stores nothing. The last row thus also
    // shows that choosing position 0 is reported as id 5 although the model has that id already.
    atom->IndexedValueAtomBase::doSetValue(5);
    auto* node = static_cast<IndexedValueAtomNode*>(nodes.back().get());
    struct Case {
        int32_t index;
        std::vector<std::string> sent;
        int32_t position;
    } const cases[] = {
        {2, {"1159 8"}, 2}, // the model reports the item's id as automation playback
        {3, {}, 2},
        {-1, {}, 2},
        {0, {"1159 5"}, 0},
    };
    for (Case const& c : cases) {
        EXPECT_EQ(invocationsAfter(atom.get(),
                                   [&] {
                                       // The index is checked against the list's bounds 0 to 2.
                                       // Both 3 and -1 leave the node at position 2 from the first
                                       // row and send nothing.
                                       node->setValueIndex(c.index);
                                       idle();
                                   }),
                  c.sent)
            << c.index;
        EXPECT_EQ(node->getValue(), c.position) << c.index;
    }
    nodes.clear();
    expectPoolsBack();
}

TEST_F(DiscreteValueAtoms, InvalidatingTheValueTypeHandsTheNodeANewIdList) {
    // The message carries the number of ids and a pointer to the list. For an empty list the
    // node's maximum is 0, not the -1 that count minus one would give.
    struct Case {
        std::vector<int32_t> ids;
        char const* sent;
        int32_t max;
    } const cases[] = {
        {{5, 2, 5}, "message 20 3 pointer", 2},
        {{}, "message 20 0 pointer", 0},
    };
    for (Case const& c : cases) {
        // The list starts with an id that neither case contains, so a node that kept its old list
        // could not pass.
        auto type = itemsWithIds({9});
        auto atom = withNode(typed(componenttest::makeJournaling<RecordingIndexedAtom>(&log), type.get()));
        auto const* node = static_cast<IndexedValueAtomNode const*>(nodes.back().get());
        EXPECT_EQ(node->getItemIds(), std::vector<int32_t>{9});
        take();
        // The application changed the items, then says so.
        while (type->getItemCount() > 0)
            type->doRemoveItem(type->getItemAt(0), 0, true);
        for (int32_t id : c.ids) {
            auto item = modeltest::withDefaults<IndexedValueItemBase>(IndexedValueItemClass::getInstance());
            item->doSetId(id);
            type->doAddItem(item.get(), type->getItemCount());
        }
        // Adding and removing items does not tell the node anything: the journal below holds
        // exactly one message, the one from this call. Whoever changes the items must therefore
        // call invalidateValueType afterwards.
        change([&] { atom->invalidateValueType(); });
        EXPECT_EQ(take(), componenttest::Journal{c.sent});
        EXPECT_EQ(node->getItemIds(), c.ids);
        EXPECT_EQ(node->getMax(), c.max);
        // A second list replaces this one, which goes back for deletion.
        change([&] { atom->invalidateValueType(); });
        idle();
        EXPECT_EQ(node->getItemIds(), c.ids);
        nodes.clear();
    }
    // Without a node the message is dropped and its list released with it. The argument blocks go back to
    // their pool, which still points at a leaked list, so the heap's live bytes tell.
    std::vector<int32_t> many(1000);
    for (size_t i = 0; i < many.size(); ++i)
        many[i] = int32_t(i);
    auto type = itemsWithIds(many);
    auto alone = typed(componenttest::makeJournaling<RecordingIndexedAtom>(&log), type.get());
    take();
    // One call goes ahead of the measurement, so that memory which is allocated once and then kept
    // for reuse is already part of the count.
    change([&] { alone->invalidateValueType(); });
#if defined(__SANITIZE_ADDRESS__)
    size_t const before = __sanitizer_get_current_allocated_bytes();
    for (int i = 0; i < 100; ++i)
        change([&] { alone->invalidateValueType(); });
    // If every list leaked, the heap would grow by 100 times 4000, that is 400000 bytes. The limit
    // of 100000 lies well below that and still leaves room for unrelated allocations.
    EXPECT_LT(__sanitizer_get_current_allocated_bytes(), before + 100 * 1000) << "100 lists of 4000 bytes";
#endif
    EXPECT_TRUE(log.empty());
    expectPoolsBack();
}

TEST_F(DiscreteValueAtoms, BooleanReportsComeBackAsReducibleInvocations) {
    auto atom = withNode(componenttest::makeJournaling<RecordingBooleanAtom>(&log));
    atom->initId(72);
    EngineObjectNode* node = nodes.back().get();
    EXPECT_EQ(invocationsAfter(atom.get(),
                               [&] {
                                   node->sendMessage(ValueAtom::REPORT_AUTOMATION_VALUE,
                                                     engine::Arguments::createWithBool(true));
                                   idle();
                               }),
              std::vector<std::string>{"1158 true"});
    EXPECT_FALSE(atom->getValue()) << "automation playback stores nothing";
    EXPECT_EQ(invocationsAfter(atom.get(),
                               [&] {
                                   node->sendMessage(ValueAtom::REPORT_ENGINE_VALUE,
                                                     engine::Arguments::createWithBool(true));
                                   idle();
                               }),
              std::vector<std::string>{"9801 true null_protocol_value"});
    EXPECT_TRUE(atom->getValue()) << "stored";
    // Stored without an attribute report: only the invocation goes out.
    EXPECT_EQ(documenttest::sentBy(atom.get(),
                                   [&](pindra::client::Client*) {
                                       // The stored value is true at this point, so false is a
                                       // real change, and an attribute report would appear next to
                                       // the invocation if one were made.
                                       node->sendMessage(ValueAtom::REPORT_ENGINE_VALUE,
                                                         engine::Arguments::createWithBool(false));
                                       idle();
                                   }),
              std::vector<std::string>{"invoke_operation_request object_id=72 operation_id=9801"});
    EXPECT_FALSE(atom->getValue());
    nodes.clear();
    expectPoolsBack();
}

TEST_F(DiscreteValueAtoms, TheIntegerNodeTakesItsRangeAndValueFromTheModel) {
    auto type = modeltest::withDefaults<IntegerValueTypeBase>(IntegerValueTypeClass::getInstance());
    type->doSetMin(-4);
    type->doSetMax(12);
    // The unmodified atom is used here because its own node knows the range, which the recording
    // integer atom's node does not. The cast below confirms the node's class.
    auto atom = typed(modeltest::withDefaults<IntegerValueAtom>(IntegerValueAtomClass::getInstance()), type.get());
    atom->IntegerValueAtomBase::doSetValue(8);
    nodes.emplace_back(atom->createEngineObjectNodeHierarchy());
    auto* node = dynamic_cast<IntegerValueAtomNode*>(nodes.back().get());
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->getMin(), -4);
    EXPECT_EQ(node->getMax(), 12);
    EXPECT_EQ(node->getValue(), 8);
    // Value 8 lies 12 above the minimum in a range 16 wide, and 12 / 16 is 0.75. Values outside
    // the range are clamped, so -40 gives 0 and 40 gives 1.
    EXPECT_DOUBLE_EQ(node->getNormalizedValue(8), 0.75);
    EXPECT_DOUBLE_EQ(node->getNormalizedValue(-40), 0.0);
    EXPECT_DOUBLE_EQ(node->getNormalizedValue(40), 1.0);
    change([&] { atom->doSetValue(-3); });
    EXPECT_EQ(node->getValue(), -3);
    // A controller's position over the 17 steps of -4..12, and steps within the lower half of the range.
    struct Position {
        double normalized;
        int32_t value;
    };
    // The range has 17 values, so 0.5 * 17 = 8.5 selects step 8, which is -4 + 8 = 4, and 0.999 *
    // 17 = 16.98 selects step 16, which is 12. At 1.0 the product is 17, one step too many, and
    // the result is held at 12.
    for (Position p : {Position{0.0, -4}, Position{0.5, 4}, Position{0.999, 12}, Position{1.0, 12}}) {
        node->setNormalizedValueFromController(nullptr, p.normalized);
        EXPECT_EQ(node->getValue(), p.value) << p.normalized;
    }
    node->setNormalizedValueFromController(nullptr, 0.0);
    // The limits 0.0 and 0.5 of the range correspond to -4 and -4 + 16 / 2 = 4. Eight single steps
    // lead from -4 to 4, and the ninth stays there.
    for (int32_t expected : {-3, -2, -1, 0, 1, 2, 3, 4, 4}) {
        node->adjustByStepsFromController(1, 0.0, 0.5, nullptr);
        EXPECT_EQ(node->getValue(), expected);
    }
    idle();
    EXPECT_EQ(atom->getValue(), 4) << "the controller's values reach the model";
    // The whole int32 range normalises without overflow; an empty range to 0.
    type->doSetMin(INT32_MIN);
    type->doSetMax(INT32_MAX);
    // The width of this range, 2^32 - 1, does not fit an int32, so the subtraction has to be done
    // in a wider type. A new node is built for each range after the type has been changed.
    IntegerValueAtomNode wide(atom.get());
    EXPECT_DOUBLE_EQ(wide.getNormalizedValue(INT32_MAX), 1.0);
    EXPECT_DOUBLE_EQ(wide.getNormalizedValue(INT32_MIN), 0.0);
    // Raising the minimum first keeps it at or below the maximum between the two calls.
    type->doSetMin(3);
    type->doSetMax(3);
    IntegerValueAtomNode single(atom.get());
    // The range's width is 0 here, so dividing by it would give no usable number; the node returns
    // 0 instead.
    EXPECT_DOUBLE_EQ(single.getNormalizedValue(3), 0.0);
    nodes.clear();
    expectPoolsBack();
}

TEST(DiscreteValueAtomKinds, OnlyTheDeviceSwitchSwitchesDirectlyOnModulation) {
    modeltest::registeredModel();
    EXPECT_FALSE(componenttest::make<BooleanValueAtom>(BooleanValueAtomClass::getInstance())
                     ->shouldSwitchDirectlyOnModulation());
    EXPECT_TRUE(componenttest::make<DeviceEnabledValueAtom>(DeviceEnabledValueAtomClass::getInstance())
                    ->shouldSwitchDirectlyOnModulation());
}

TEST(DiscreteValueAtomDeathTest, TheAbstractDiscreteValueAtomCannotBeAllocated) {
    // In this style the child process starts the test program anew and runs this test up to the
    // death statement, rather than continuing from a bare fork. The model is therefore registered
    // in the child too before allocate() is reached.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    modeltest::registeredModel();
    EXPECT_TRUE(DiscreteValueAtomClass::getInstance()->isAbstract());
    EXPECT_DEATH(DiscreteValueAtomClass::getInstance()->allocate(),
                 "Illegal state: Cannot allocate an instance of a class that is abstract");
}

TEST_F(DiscreteValueAtoms, EveryEngineSideTriggerToggleIsItsOwnRequest) {
    auto atom = componenttest::makeJournaling<RecordingTriggerAtom>(&log);
    atom->initId(73);
    EXPECT_EQ(documenttest::sentBy(atom.get(),
                                   [&](pindra::client::Client*) {
                                       // setTriggerToggle is the engine-side call that sends a
                                       // request, unlike doSetTriggerToggle, which applies a value
                                       // from the application. The second true is neither dropped
                                       // as unchanged nor merged with the first, since the
                                       // attribute's changes cannot be reduced. No node is needed,
                                       // and the requests go out without idle().
                                       atom->setTriggerToggle(true);
                                       atom->setTriggerToggle(true);
                                       atom->setTriggerToggle(false);
                                   }),
              (std::vector<std::string>{"bool_value_change_request object_id=73 property_id=617 value=true",
                                        "bool_value_change_request object_id=73 property_id=617 value=true",
                                        "bool_value_change_request object_id=73 property_id=617 value=false"}));
}
