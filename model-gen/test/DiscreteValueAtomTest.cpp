// Integer, indexed and boolean parameters and the trigger atom: which members the compact-binary encoding
// writes, the engine's reducible operations with their parameters, and what the atoms send their nodes.
#include "model-gen/mavro_core/BooleanValueAtomClass.h"
#include "model-gen/mavro_core/ChainSelectorIndexedValueAtomClass.h"
#include "model-gen/mavro_core/CrossfadeModeValueAtomClass.h"
#include "model-gen/mavro_core/DeviceEnabledValueAtomClass.h"
#include "model-gen/mavro_core/IndexedValueAtomClass.h"
#include "model-gen/mavro_core/IntegerValueAtomClass.h"
#include "model-gen/mavro_core/MavroDocumentClass.h"
#include "model-gen/mavro_core/MuteValueAtomClass.h"
#include "model-gen/mavro_core/TriggerAtomClass.h"
#include "model-gen/test/ComponentTestSupport.h"
#include "model-gen/test/DocumentTestSupport.h"
#include "pindra/core/AttributeDefinition.h"
#include "pindra/core/OperationDefinition.h"
#include "pindra/core/ParameterDefinition.h"
#include "pindra/core/PropertyDefinition.h"
#include "src/main/cpp/core/Arguments.h"
#include "src/main/model-cpp/atoms/IntegerValueAtom.h"
#include "src/main/model-cpp/atoms/TriggerAtom.h"
#include "src/main/model-cpp/atoms/ValueAtomNode.h"
#include "src/main/model-cpp/document/MavroDocument.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

using base::core::SmartPtr;
using modeltest::text;
using namespace mvr::core;

bool writesValueType(pindra::core::ClassDefinition const* definition) {
    for (pindra::core::PropertyDefinition* property : definition->getPropertyDefinitions())
        if (property->getId() == 702)
            return !property->isTransient();
    ADD_FAILURE() << "no value type";
    return false;
}

// The class's own operations after the value atom's: "id name(parameters) reducible".
std::vector<std::string> valueOperations(pindra::core::ClassDefinition const* definition) {
    std::vector<std::string> out;
    for (pindra::core::OperationDefinition* operation : definition->getOperationDefinitions()) {
        int32_t const id = operation->getId();
        if (id == 2997 || id == 2998 || id == 950 || id == 10744 || id == 10745)
            continue;
        std::string line = std::to_string(id) + " " + text(operation->getName()) + "(";
        for (uint64_t i = 0; i < operation->getParameterDefinitionCount(); ++i)
            line += (i ? ", " : "") + text(operation->getParameterDefinitionAt(i)->getName());
        out.push_back(line + (operation->canBeReduced() ? ") reducible" : ")"));
    }
    return out;
}

} // namespace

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
    modeltest::registeredModel();
    for (Case const& c : cases)
        EXPECT_EQ(writesValueType(c.definition), c.written) << text(c.definition->getName());
}

TEST(DiscreteValueAtomSchema, EngineOperationsAreReducibleWithTheirParameterNames) {
    modeltest::registeredModel();
    EXPECT_EQ(valueOperations(IntegerValueAtomClass::getInstance()),
              (std::vector<std::string>{"1160 set_value_from_automation_playback(item_id) reducible",
                                        "9803 set_document_value_from_engine(value, hardware_control) reducible"}));
    EXPECT_EQ(valueOperations(IndexedValueAtomClass::getInstance()),
              (std::vector<std::string>{"1159 set_value_from_automation_playback(item_id) reducible",
                                        "9802 set_document_value_from_engine(item_id, hardware_control) reducible"}));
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
    EXPECT_FALSE(toggle->canChangesBeReduced());
}

// --- what the atoms send their nodes ---

namespace {

std::string slot(engine::Arguments const* arguments, size_t i) {
    switch (arguments->getSlotType(i)) {
    case engine::Arguments::BOOL:
        return arguments->getBool(i) ? "true" : "false";
    case engine::Arguments::INT:
        return std::to_string(arguments->getInt(i));
    default:
        return "?";
    }
}

// A node of the given kind that writes down each message with its arguments.
template <typename Base, typename ModelAtom>
class RecordingNode : public Base {
public:
    RecordingNode(ModelAtom const* atom, componenttest::Journal* log) : Base(atom), mLog(log) {}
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

template <typename ModelAtom, typename Node>
class Recording : public ModelAtom {
public:
    explicit Recording(componenttest::Journal* log) : mLog(log) {}
    EngineObjectNode* doCreateNode() override { return new Node(this, mLog); }

private:
    componenttest::Journal* mLog;
};

using RecordingIntegerAtom = Recording<IntegerValueAtom, RecordingNode<ValueAtomNode, IntegerValueAtom>>;
using RecordingTriggerAtom = Recording<TriggerAtom, RecordingNode<AbstractAtomNode, TriggerAtom>>;

class DiscreteValueAtoms : public componenttest::NodeChangeFixture {
protected:
    void TearDown() override {
        nodes.clear();
        NodeChangeFixture::TearDown();
    }
    template <typename T>
    SmartPtr<T> withNode(SmartPtr<T> atom) {
        nodes.emplace_back(atom->createEngineObjectNodeHierarchy());
        return atom;
    }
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
            document->doSetIsAssigningPreset(c.preset);
            change([&] {
                IntegerValueAtomClass::getInstance()->getValueAttributeDefinition()->doSetValue(atom.get(), c.value);
            });
            EXPECT_EQ(take(), componenttest::Journal{c.sent});
            EXPECT_EQ(atom->getValue(), c.value);
        }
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
    atom->initId(70);
    atom->IntegerValueAtomBase::doSetValue(4);
    EngineObjectNode* node = nodes.back().get();
    for (int32_t value : {5, INT32_MIN, 9})
        node->sendMessage(ValueAtom::REPORT_AUTOMATION_VALUE, engine::Arguments::createWithInt(value));
    EXPECT_EQ(documenttest::sentBy(
                  atom.get(), [&](pindra::client::Client*) { idle(); }, documenttest::describeInvocations),
              std::vector<std::string>{"1160 9"});
    EXPECT_EQ(atom->getValue(), 4) << "automation playback stores nothing";
    node->sendMessage(ValueAtom::REPORT_ENGINE_VALUE, engine::Arguments::createWithInt(2147483647));
    node->sendMessage(ValueAtom::REPORT_ENGINE_VALUE, engine::Arguments::createWithInt(-3));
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
