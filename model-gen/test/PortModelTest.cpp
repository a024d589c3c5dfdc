// Ports: every kind answers the engine port type its nodes are built from, lists its members in wire
// order (the value ports with their narrowed value type), starts at its defaults, takes the application's
// changes through its hooks and the engine's through the connection, and travels through the codec; a
// proxy port component owns its port and builds an audio node, a notes node or none from the port's type.
#include "model-gen/mavro_core/AudioPortClass.h"
#include "model-gen/mavro_core/BiquadPortClass.h"
#include "model-gen/mavro_core/BiquadValueTypeClass.h"
#include "model-gen/mavro_core/BooleanPerDisplayPortBase.h"
#include "model-gen/mavro_core/BooleanPerDisplayPortClass.h"
#include "model-gen/mavro_core/BooleanPortClass.h"
#include "model-gen/mavro_core/BooleanValueTypeClass.h"
#include "model-gen/mavro_core/ChannelCount.h"
#include "model-gen/mavro_core/ContinuousParameterPortClass.h"
#include "model-gen/mavro_core/DecimalPortClass.h"
#include "model-gen/mavro_core/DecimalValueTypeClass.h"
#include "model-gen/mavro_core/DoubleAudioPortClass.h"
#include "model-gen/mavro_core/EventPortBase.h"
#include "model-gen/mavro_core/FloatArrayPortClass.h"
#include "model-gen/mavro_core/IndexedPortClass.h"
#include "model-gen/mavro_core/IndexedValueTypeClass.h"
#include "model-gen/mavro_core/IntegerPerDisplayPortBase.h"
#include "model-gen/mavro_core/IntegerPerDisplayPortClass.h"
#include "model-gen/mavro_core/IntegerPortClass.h"
#include "model-gen/mavro_core/IntegerValueTypeClass.h"
#include "model-gen/mavro_core/MediaPortBase.h"
#include "model-gen/mavro_core/MediaPortClass.h"
#include "model-gen/mavro_core/MediaRefValueTypeClass.h"
#include "model-gen/mavro_core/MidiPortClass.h"
#include "model-gen/mavro_core/NotePortClass.h"
#include "model-gen/mavro_core/NoteTriggerPortClass.h"
#include "model-gen/mavro_core/NumericPortBase.h"
#include "model-gen/mavro_core/NumericPortClass.h"
#include "model-gen/mavro_core/NumericValueTypeClass.h"
#include "model-gen/mavro_core/PerDisplayPortBase.h"
#include "model-gen/mavro_core/PerDisplayPortClass.h"
#include "model-gen/mavro_core/PortClass.h"
#include "model-gen/mavro_core/ProxyInPortComponentClass.h"
#include "model-gen/mavro_core/ProxyOutPortComponentClass.h"
#include "model-gen/mavro_core/ProxyPortComponentBase.h"
#include "model-gen/mavro_core/SoundPortClass.h"
#include "model-gen/mavro_core/SoundValueTypeClass.h"
#include "model-gen/mavro_core/TriggerPortClass.h"
#include "model-gen/mavro_core/ValuePortBase.h"
#include "model-gen/mavro_core/ValuePortClass.h"
#include "model-gen/mavro_core/ValueTypeBase.h"
#include "model-gen/mavro_core/ValueTypeClass.h"
#include "model-gen/mavro_core/VortaEventPortClass.h"
#include "model-gen/test/ComponentTestSupport.h"
#include "model-gen/test/DocumentTestSupport.h"
#include "model-gen/test/ModelTestSupport.h"
#include "pindra/core/ModelChangeListener.h"
#include "pindra/core/Ownership.h"
#include "pindra/core/ReadOptions.h"
#include "pindra/core/StringAttributeDefinition.h"
#include "pindra/core/WriteOptions.h"
#include "src/main/model-cpp/atoms/values/DecimalValueType.h"
#include "src/main/model-cpp/component/ProxyInPortComponent.h"
#include "src/main/model-cpp/component/ProxyOutPortComponent.h"
#include "src/main/model-cpp/component/ProxyPortComponentNodes.h"
#include "src/main/model-cpp/port/Port.h"
#include "src/main/model-cpp/port/SignalPort.h"
#include "src/main/model-cpp/port/VortaEventPort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using base::core::SmartPtr;
using base::core::String;
using modeltest::text;
using mvr::core::ChannelCount;
using pindra::core::ClassDefinition;
using pindra::core::ModelObject;
using Strings = std::vector<std::string>;

// A port of the class as the framework makes one: allocated, completed, every property at its default.
SmartPtr<mvr::core::Port> newPort(ClassDefinition* definition, int32_t id = 0) {
    // The id argument defaults to 0. Tests that look at sent messages pass their own, because the
    // id appears in each expected line, as in object_id=31.
    return modeltest::withDefaults<mvr::core::Port>(definition, id);
}

// The cast to SignalPort is unchecked, so the definition has to belong to a class whose ports
// derive from it. Callers pass the audio, double audio and continuous parameter classes.
SmartPtr<mvr::core::Port> signalPort(ClassDefinition* definition, ChannelCount* count) {
    SmartPtr<mvr::core::Port> port = newPort(definition);
    static_cast<mvr::core::SignalPort*>(port.get())->doSetChannelCount(count);
    return port;
}

// Size and flag go in through the doSet hooks exactly as given. Nothing here limits the size,
// which lets the packing test pass negative and oversized values.
SmartPtr<mvr::core::Port> vortaPort(int32_t size, bool isValuePort) {
    SmartPtr<mvr::core::Port> port = newPort(mvr::core::VortaEventPortClass::getInstance());
    auto* vorta = static_cast<mvr::core::VortaEventPort*>(port.get());
    vorta->doSetEventDataSize(size);
    vorta->doSetIsValuePort(isValuePort);
    return port;
}

// Every concrete port kind.
std::vector<ClassDefinition*> concretePortClasses() {
    // The model is fetched before the list takes the class instances, the order the schema tests
    // below keep too.
    modeltest::registeredModel();
    // The codec test numbers its objects along this list, so the seventeen kinds get ids 100 to
    // 116 there. A new concrete kind has to be added here to be covered by the defaults and codec
    // tests.
    return {mvr::core::AudioPortClass::getInstance(),
            mvr::core::DoubleAudioPortClass::getInstance(),
            mvr::core::ContinuousParameterPortClass::getInstance(),
            mvr::core::DecimalPortClass::getInstance(),
            mvr::core::IntegerPortClass::getInstance(),
            mvr::core::IndexedPortClass::getInstance(),
            mvr::core::BooleanPortClass::getInstance(),
            mvr::core::BiquadPortClass::getInstance(),
            mvr::core::SoundPortClass::getInstance(),
            mvr::core::TriggerPortClass::getInstance(),
            mvr::core::MidiPortClass::getInstance(),
            mvr::core::NotePortClass::getInstance(),
            mvr::core::NoteTriggerPortClass::getInstance(),
            mvr::core::FloatArrayPortClass::getInstance(),
            mvr::core::VortaEventPortClass::getInstance(),
            mvr::core::BooleanPerDisplayPortClass::getInstance(),
            mvr::core::IntegerPerDisplayPortClass::getInstance()};
}

// The audio and continuous parameter ports have to agree for every count listed, so one expected
// number serves both, while the double audio port is asked with the same counts and must ignore
// them.
TEST(PortEngineTypeTest, SignalPortsAnswerByTheirChannelCountAndTheDoubleAudioPortAlwaysFour) {
    struct Case {
        ChannelCount* count;
        engine::PortType signal; // "audio_port" and "continuous_parameter_port"
    };
    // PARENT shares 1 with STEREO, and SCALAR shares 0 with MONO. The codes do not follow the
    // number of channels: QUAD is 2 and OCTA 3, but SURROUND_5_1 is 29, a number the float array
    // and per-display ports answer as well.
    Case const cases[] = {{ChannelCount::PARENT, 1}, {ChannelCount::SCALAR, 0}, {ChannelCount::MONO, 0},
                          {ChannelCount::STEREO, 1}, {ChannelCount::QUAD, 2},   {ChannelCount::SURROUND_5_1, 29},
                          {ChannelCount::OCTA, 3}};
    modeltest::registeredModel();
    for (Case const& c : cases) {
        // The trace names the channel count in a failure message; without it all seven passes of
        // the loop would report the same line.
        SCOPED_TRACE(c.count->get());
        EXPECT_EQ(c.signal, signalPort(mvr::core::AudioPortClass::getInstance(), c.count)->getEnginePort());
        EXPECT_EQ(c.signal,
                  signalPort(mvr::core::ContinuousParameterPortClass::getInstance(), c.count)->getEnginePort());
        EXPECT_EQ(4u, signalPort(mvr::core::DoubleAudioPortClass::getInstance(), c.count)->getEnginePort());
    }
}

// These kinds need no property set: a port at its defaults already answers its code. A code does
// not identify a kind, since integer and indexed ports share 24, and the float array and both
// per-display ports share 29.
TEST(PortEngineTypeTest, EventAndValuePortsAnswerTheirFixedCode) {
    struct Case {
        ClassDefinition* definition;
        engine::PortType type;
    };
    modeltest::registeredModel();
    Case const cases[] = {
        {mvr::core::TriggerPortClass::getInstance(), 8},
        {mvr::core::DecimalPortClass::getInstance(), 9},
        {mvr::core::MidiPortClass::getInstance(), 11},
        {mvr::core::NotePortClass::getInstance(), 12},
        {mvr::core::NoteTriggerPortClass::getInstance(), 14},
        {mvr::core::IntegerPortClass::getInstance(), 24},
        {mvr::core::IndexedPortClass::getInstance(), 24},
        {mvr::core::BooleanPortClass::getInstance(), 25},
        {mvr::core::BiquadPortClass::getInstance(), 26},
        {mvr::core::SoundPortClass::getInstance(), 27},
        {mvr::core::FloatArrayPortClass::getInstance(), 29},
        {mvr::core::BooleanPerDisplayPortClass::getInstance(), 29},
        {mvr::core::IntegerPerDisplayPortClass::getInstance(), 29},
    };
    // A fresh port is made per case, so no state carries over from one kind to the next.
    for (Case const& c : cases) {
        SCOPED_TRACE(text(c.definition->getName()));
        EXPECT_EQ(c.type, newPort(c.definition)->getEnginePort());
    }
    // The abstract kinds keep the answer of "port".
    SmartPtr<mvr::core::Port> abstract[] = {new mvr::core::EventPortBase, new mvr::core::ValuePortBase,
                                            new mvr::core::NumericPortBase, new mvr::core::MediaPortBase,
                                            new mvr::core::PerDisplayPortBase};
    // The abstract kinds are created with new instead of newPort, so getEnginePort has to answer
    // without the defaults step having run.
    for (auto const& port : abstract)
        EXPECT_EQ(mvr::core::Port::NO_ENGINE_PORT, port->getEnginePort());
}

// The answer combines three parts: the low bits of the size, bit 0x8000 which is set in every
// case, and bit 0x10000 for the value flag.
TEST(PortEngineTypeTest, TheDspLanguagePortPacksItsPayloadSizeAndValueFlag) {
    struct Case {
        int32_t size;
        bool isValuePort;
        engine::PortType type;
    };
    // Size 40 is 0x28, which gives 0x8028, and 0x18028 with the flag. Size bits from 0x8000 upward
    // must not leak into the result: 0x18000 without the flag gives plain 0x8000, and 32808, which
    // is 0x8028, answers the same as 40. Size -1 fills the low sixteen bits and still leaves the
    // flag bit clear.
    Case const cases[] = {
        {40, false, 0x8028},    {40, true, 0x18028},      {12, false, 0x800C},
        {12, true, 0x1800C},    {0x18000, false, 0x8000}, {0x18000, true, 0x18000},
        {32808, false, 0x8028}, {-1, false, 0xFFFF},      {0, false, 0x8000},
    };
    modeltest::registeredModel();
    for (Case const& c : cases) {
        // The trace reads "40 value" or "40", which tells apart the two cases that share a size.
        SCOPED_TRACE(std::to_string(c.size) + (c.isValuePort ? " value" : ""));
        EXPECT_EQ(c.type, vortaPort(c.size, c.isValuePort)->getEnginePort());
    }
}

// The result includes inherited members as well: the lists expected below begin with those of the
// port class.
Strings ownMembers(ClassDefinition const* definition) {
    return modeltest::memberList(definition);
}

// Each entry is a property id and a role name. The order is not numeric, since 4741 stands between
// 498 and 499, so sorting this list by id would break the comparison.
Strings const PORT_MEMBERS = {"14 managed_object_ID", "498 name",      "4741 description",
                              "499 decorated_name",   "500 is_inport", "1384 is_optional"};

// Works on a copy, so PORT_MEMBERS stays unchanged between cases. An empty argument gives the port
// members alone, which is what trigger, midi and note ports expect.
Strings portMembersAnd(Strings const& more) {
    Strings all = PORT_MEMBERS;
    all.insert(all.end(), more.begin(), more.end());
    return all;
}

// Whole lists are compared, so a missing, extra or reordered member fails the case of its class.
TEST(PortSchemaTest, EveryKindListsThePortMembersThenItsOwnInWireOrder) {
    struct Case {
        ClassDefinition* definition;
        Strings own;
    };
    modeltest::registeredModel();
    // The continuous parameter port has a value_type with id 216, unlike the 426 of the value
    // ports. The two per-display kinds also name their member alike, value, under different ids,
    // 4756 and 4757. The empty list in the proxy row is not used, because the loop compares that
    // class with a list of its own.
    Case const cases[] = {
        {mvr::core::PortClass::getInstance(), {}},
        {mvr::core::AudioPortClass::getInstance(), {"372 channel_count"}},
        {mvr::core::DoubleAudioPortClass::getInstance(), {"372 channel_count"}},
        {mvr::core::ContinuousParameterPortClass::getInstance(), {"372 channel_count", "216 value_type"}},
        {mvr::core::ValuePortClass::getInstance(), {"426 value_type"}},
        {mvr::core::DecimalPortClass::getInstance(), {"426 value_type"}},
        {mvr::core::SoundPortClass::getInstance(), {"426 value_type"}},
        {mvr::core::TriggerPortClass::getInstance(), {}},
        {mvr::core::MidiPortClass::getInstance(), {}},
        {mvr::core::NotePortClass::getInstance(), {}},
        {mvr::core::NoteTriggerPortClass::getInstance(), {}},
        {mvr::core::FloatArrayPortClass::getInstance(), {}},
        {mvr::core::PerDisplayPortClass::getInstance(), {}},
        {mvr::core::VortaEventPortClass::getInstance(), {"6538 event_data_size", "7023 is_value_port"}},
        {mvr::core::BooleanPerDisplayPortClass::getInstance(), {"4756 value"}},
        {mvr::core::IntegerPerDisplayPortClass::getInstance(), {"4757 value"}},
        {mvr::core::ProxyInPortComponentClass::getInstance(), {}},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(text(c.definition->getName()));
        // A proxy is a component and not a port, so its list shares just the leading
        // managed_object_ID with PORT_MEMBERS and has to be spelled out.
        if (c.definition == mvr::core::ProxyInPortComponentClass::getInstance())
            EXPECT_EQ((Strings{"14 managed_object_ID", "228 in_ports", "229 out_ports", "6194 settings", "301 port",
                               "1179 name"}),
                      ownMembers(c.definition));
        else
            EXPECT_EQ(portMembersAnd(c.own), ownMembers(c.definition));
    }
    auto* port = mvr::core::PortClass::getInstance();
    pindra::core::StringAttributeDefinition* const texts[] = {port->getNameAttributeDefinition(),
                                                              port->getDescriptionAttributeDefinition(),
                                                              port->getDecoratedNameAttributeDefinition()};
    // Inside this loop the name text means the attribute definition and hides the helper function
    // text().
    for (auto* text : texts) {
        ASSERT_TRUE(text->hasADefaultValue());
        EXPECT_FALSE(text->isTransient());
    }
    // The definition of is_inport carries no default while that of is_optional does, yet a new
    // port reads false for both, as the defaults test checks.
    EXPECT_FALSE(port->getIsInportAttributeDefinition()->hasADefaultValue());
    EXPECT_TRUE(port->getIsOptionalAttributeDefinition()->hasADefaultValue());
    auto* perDisplay = mvr::core::IntegerPerDisplayPortClass::getInstance()->getValueAttributeDefinition();
    // A default value and persistence are separate traits: this attribute has a default and is
    // still written by the engine, which the codec test relies on when it expects -7 back.
    EXPECT_TRUE(perDisplay->hasADefaultValue());
    EXPECT_FALSE(perDisplay->isTransient());
    auto* proxyName = mvr::core::ProxyInPortComponentClass::getInstance()->getNameAttributeDefinition();
    // Being transient is why the codec test finds the proxy's name empty after the engine's write,
    // and not being settable is what the last test of the file works around.
    EXPECT_TRUE(proxyName->isTransient());
    EXPECT_FALSE(proxyName->isSettable());
}

// Narrowing changes the target class alone. Id, role, declaring class, ownership and the two flags
// have to stay those of the general value port, so that each kind is written under the same
// property.
TEST(PortSchemaTest, EveryValuePortNarrowsItsValueTypeAndKeepsTheRest) {
    struct Case {
        ClassDefinition* port;
        ClassDefinition* target;
    };
    modeltest::registeredModel();
    Case const cases[] = {
        {mvr::core::ValuePortClass::getInstance(), mvr::core::ValueTypeClass::getInstance()},
        {mvr::core::NumericPortClass::getInstance(), mvr::core::NumericValueTypeClass::getInstance()},
        {mvr::core::DecimalPortClass::getInstance(), mvr::core::DecimalValueTypeClass::getInstance()},
        {mvr::core::IntegerPortClass::getInstance(), mvr::core::IntegerValueTypeClass::getInstance()},
        {mvr::core::IndexedPortClass::getInstance(), mvr::core::IndexedValueTypeClass::getInstance()},
        {mvr::core::BooleanPortClass::getInstance(), mvr::core::BooleanValueTypeClass::getInstance()},
        {mvr::core::BiquadPortClass::getInstance(), mvr::core::BiquadValueTypeClass::getInstance()},
        {mvr::core::MediaPortClass::getInstance(), mvr::core::MediaRefValueTypeClass::getInstance()},
        {mvr::core::SoundPortClass::getInstance(), mvr::core::SoundValueTypeClass::getInstance()},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(text(c.port->getName()));
        // The unchecked cast holds because every class in the table derives from ValuePortClass.
        // Calling through that base also shows that the accessor answers with the narrowed
        // definition of the actual class.
        auto* definition = static_cast<mvr::core::ValuePortClass*>(c.port)->getValueTypeRelationshipDefinition();
        // Looking the property up by name must find the very same object, not merely an equal one;
        // otherwise name lookup and accessor could lead to different target classes.
        EXPECT_EQ(c.port->getPropertyDefinition(String("value_type")), definition);
        EXPECT_EQ(426, definition->getId());
        EXPECT_EQ(c.target, definition->getToClass());
        // A narrowed definition still names the general value port as its declaring class, even
        // when asked of a decimal or sound port.
        EXPECT_EQ(mvr::core::ValuePortClass::getInstance(), definition->getDeclaringClass());
        EXPECT_EQ(pindra::core::Ownership::SHARED, definition->getOwnership());
        EXPECT_EQ("value_type", text(definition->getRole()));
        EXPECT_TRUE(definition->isOptional());
        EXPECT_TRUE(definition->isTransient());
        // Abstract classes have no instances to look at. For the others, the relationship inside a
        // live port must point at the narrowed definition, not at the one of the general value
        // port.
        if (!c.port->isAbstract()) {
            SmartPtr<mvr::core::Port> port = newPort(c.port);
            EXPECT_EQ(definition,
                      static_cast<mvr::core::ValuePortBase*>(port.get())->getValueTypeRelationship()->getDefinition());
        }
    }
    // This port is a signal port, so its value type is a property of its own with id 216 and aims
    // at the decimal value type directly, with the same ownership and flags as the narrowed ones.
    auto* parameter = mvr::core::ContinuousParameterPortClass::getInstance()->getValueTypeRelationshipDefinition();
    EXPECT_EQ(216, parameter->getId());
    EXPECT_EQ(mvr::core::DecimalValueTypeClass::getInstance(), parameter->getToClass());
    EXPECT_EQ(pindra::core::Ownership::SHARED, parameter->getOwnership());
    EXPECT_TRUE(parameter->isOptional());
    EXPECT_TRUE(parameter->isTransient());
}

// The shared members are checked on every concrete kind, then the members that belong to single
// kinds are checked one by one.
TEST(PortDefaultsTest, ANewPortHasEmptyTextsAndBothFlagsOff) {
    for (ClassDefinition* definition : concretePortClasses()) {
        SCOPED_TRACE(text(definition->getName()));
        SmartPtr<mvr::core::Port> port = newPort(definition);
        // An ASSERT is used here because the lines after it dereference the port.
        ASSERT_NE(nullptr, port.get());
        EXPECT_EQ(String(), port->getName());
        EXPECT_EQ(String(), port->getDescription());
        EXPECT_EQ(String(), port->getDecoratedName());
        EXPECT_FALSE(port->getIsInport());
        EXPECT_FALSE(port->getIsOptional());
    }
    // The default count is PARENT, which leads to engine type 1, the same answer the first test
    // expects for PARENT when it is set explicitly.
    SmartPtr<mvr::core::Port> audio = newPort(mvr::core::AudioPortClass::getInstance());
    EXPECT_EQ(ChannelCount::PARENT, static_cast<mvr::core::SignalPort*>(audio.get())->getChannelCount());
    EXPECT_EQ(1u, audio->getEnginePort());
    // The temporary smart pointer lives until the end of the full expression, so the raw pointer
    // from get() is still valid when getValue() runs. Storing that raw pointer in a variable would
    // leave it dangling.
    EXPECT_FALSE(static_cast<mvr::core::BooleanPerDisplayPortBase*>(
                     newPort(mvr::core::BooleanPerDisplayPortClass::getInstance()).get())
                     ->getValue());
    EXPECT_EQ(0, static_cast<mvr::core::IntegerPerDisplayPortBase*>(
                     newPort(mvr::core::IntegerPerDisplayPortClass::getInstance()).get())
                     ->getValue());
    SmartPtr<mvr::core::Port> vorta = newPort(mvr::core::VortaEventPortClass::getInstance());
    // Size 0 and a cleared flag leave just the constant bit, matching the row for size 0 in the
    // packing test.
    EXPECT_EQ(0x8000u, vorta->getEnginePort());
}

// Two directions are compared on one port: doSetValue on a definition brings in the application's
// change, and the port's own setters carry the engine's change out.
TEST(PortChangesTest, TheApplicationsTextsAreStoredAndTheEnginesGoToTheApplicationFirst) {
    SmartPtr<mvr::core::Port> port = newPort(mvr::core::TriggerPortClass::getInstance(), 31);
    auto* definition = mvr::core::PortClass::getInstance();
    // Takes the lines by value, so the caller's list keeps the order in which the messages were
    // sent.
    auto sorted = [](Strings lines) {
        std::sort(lines.begin(), lines.end()); // coalesced attribute updates leave in no set order
        return lines;
    };
    // Collects what the port sends while the callback runs. Name is set twice to the same value,
    // so a repeated change must stay silent too.
    Strings sent = documenttest::sentBy(port.get(), [&](pindra::client::Client*) {
        definition->getNameAttributeDefinition()->doSetValue(port.get(), String("Gate"));
        definition->getNameAttributeDefinition()->doSetValue(port.get(), String("Gate"));
        definition->getDescriptionAttributeDefinition()->doSetValue(port.get(), String("opens"));
        definition->getIsOptionalAttributeDefinition()->doSetValue(port.get(), true);
    });
    // The application's changes are not echoed back.
    EXPECT_EQ(Strings{}, sent);
    EXPECT_EQ(String("Gate"), port->getName());
    EXPECT_EQ(String("opens"), port->getDescription());
    EXPECT_TRUE(port->getIsOptional());

    // The setters send a request for each change, and the port holds the new values afterwards as
    // well. The value type test shows the contrast, where the setter leaves the held value alone.
    sent = documenttest::sentBy(port.get(), [&](pindra::client::Client*) {
        port->setDecoratedName(String("Gate *"));
        port->setIsInport(true);
    });
    // The expected lines stand in alphabetical order, bool before string, to match what sorted()
    // returns and not the order of the two setter calls.
    EXPECT_EQ((Strings{"bool_value_change_request object_id=31 property_id=500 value=true",
                       "string_value_change_request object_id=31 property_id=499 value=Gate *"}),
              sorted(sent));
    EXPECT_EQ(String("Gate *"), port->getDecoratedName());
    EXPECT_TRUE(port->getIsInport());
}

// Hears the announcements of one-to-one changes.
class OneToOneLog : public pindra::core::ModelChangeListener {
public:
    // Each announcement becomes one line: the property id, whether the new value is an object or
    // null, and the deleted flag if set. A shared value type gives "426 object", an owned port
    // "301 object deleted".
    void aboutToChangeOneToOneRelationship(pindra::core::OneToOneRelationship* relationship, ModelObject* value,
                                           bool deleted) override {
        log.push_back(std::to_string(relationship->getDefinition()->getId()) + (value ? " object" : " null") +
                      (deleted ? " deleted" : ""));
    }
    // The one-to-many announcements are left out of the log, so the lists compared below hold
    // one-to-one changes alone.
    void aboutToInsertItem(pindra::core::OneToManyRelationship*, ModelObject*, unsigned long) override {}
    void aboutToRemoveItem(pindra::core::OneToManyRelationship*, ModelObject*, unsigned long, bool) override {}
    void aboutToRemoveAllItems(pindra::core::OneToManyRelationship*) override {}

    Strings log;
};

// Follows one port through a first value, the same value again, a replacement, and last the
// engine's own requests, checking reference counts and announcements on the way.
TEST(PortChangesTest, AValueTypeIsSharedAnnouncedOnlyWhenItChangesAndTheEngineOnlyAsksForIt) {
    SmartPtr<mvr::core::Port> port = newPort(mvr::core::IntegerPortClass::getInstance(), 40);
    auto* valuePort = static_cast<mvr::core::ValuePortBase*>(port.get());
    auto first = modeltest::withDefaults<mvr::core::ValueTypeBase>(mvr::core::IntegerValueTypeClass::getInstance(), 41);
    auto second =
        modeltest::withDefaults<mvr::core::ValueTypeBase>(mvr::core::IntegerValueTypeClass::getInstance(), 42);
    auto* definition = mvr::core::IntegerPortClass::getInstance()->getValueTypeRelationshipDefinition();
    // The listener is a local declared after the port, so it is destroyed before the port is and
    // must be removed at the end of the test.
    OneToOneLog announcements;
    port->addModelChangeListener(&announcements);

    definition->doSetValue(port.get(), first.get());
    EXPECT_EQ(first.get(), valuePort->getValueType());
    // One reference is held by the local variable and one by the port.
    EXPECT_EQ(2, first->getRefCount());
    EXPECT_EQ(nullptr, first->getParent()); // shared: the port is not its owner
    // The same object is set again by both routes, through the definition and through the hook
    // directly. Neither may announce anything, so the log still holds a single line.
    definition->doSetValue(port.get(), first.get());
    valuePort->doSetValueType(first.get());
    EXPECT_EQ(Strings{"426 object"}, announcements.log);

    definition->doSetValue(port.get(), second.get());
    // Replacing the value gives up the port's reference, which leaves the one of the local
    // variable.
    EXPECT_EQ(1, first->getRefCount());
    // A replacement is announced once with the new object; no line with null comes in between.
    EXPECT_EQ((Strings{"426 object", "426 object"}), announcements.log);

    // The engine's setter sends a request and does nothing else: the held value stays second, and
    // the log stays at two lines.
    Strings const sent = documenttest::sentBy(port.get(), [&](pindra::client::Client*) {
        valuePort->setValueType(first.get());
        valuePort->setValueType(nullptr);
    });
    // The two requests are compared unsorted, so they have to leave in call order. Clearing has a
    // message of its own, without a to_object_id.
    EXPECT_EQ((Strings{"set_pointer_value_to_object_change_request object_id=40 property_id=426 to_object_id=41",
                       "set_pointer_value_to_null_change_request object_id=40 property_id=426"}),
              sent);
    EXPECT_EQ(second.get(), valuePort->getValueType());
    EXPECT_EQ(2u, announcements.log.size());
    // Without this the port would keep a pointer to a listener that has gone out of scope.
    port->removeModelChangeListener(&announcements);
}

// One object of every concrete port kind and of both proxies with every property away from its default:
// with all properties it comes back whole; as the engine writes it, its transient members come back at
// their defaults.
TEST(PortCodecTest, EveryKindRoundTripsAndTheEnginesWriteDropsTheTransientMembers) {
    pindra::core::Model* model = modeltest::registeredModel();
    // Sets the shared members on any port and uses dynamic_cast to find the members of particular
    // kinds, so one function serves the whole list. Value types are not set here; the next test
    // covers them.
    auto filled = [](ClassDefinition* definition, int32_t id) {
        SmartPtr<mvr::core::Port> port = newPort(definition, id);
        // The accented letter makes sure that text outside ASCII survives writing and reading.
        port->doSetName(String("In \u00e9"));
        port->doSetDescription(String("the input"));
        port->doSetDecoratedName(String("In *"));
        port->doSetIsInport(true);
        port->doSetIsOptional(true);
        if (auto* signal = dynamic_cast<mvr::core::SignalPort*>(port.get()))
            signal->doSetChannelCount(ChannelCount::QUAD);
        if (auto* vorta = dynamic_cast<mvr::core::VortaEventPort*>(port.get())) {
            vorta->doSetEventDataSize(24);
            vorta->doSetIsValuePort(true);
        }
        if (auto* flag = dynamic_cast<mvr::core::BooleanPerDisplayPortBase*>(port.get()))
            flag->doSetValue(true);
        // A negative number shows that the sign survives the codec.
        if (auto* number = dynamic_cast<mvr::core::IntegerPerDisplayPortBase*>(port.get()))
            number->doSetValue(-7);
        // The reference count lives in the object, so a second smart pointer made from the raw one
        // shares ownership and keeps the port alive once the local one is gone.
        return SmartPtr<ModelObject>(port.get());
    };
    std::vector<SmartPtr<ModelObject>> objects;
    // Every object gets its own id: the ports take 100 to 116, the in proxy 117 with its port 118,
    // and the out proxy 119 with its port 120.
    int32_t id = 100;
    for (ClassDefinition* definition : concretePortClasses())
        objects.push_back(filled(definition, id++));
    for (ClassDefinition* definition :
         {static_cast<ClassDefinition*>(mvr::core::ProxyInPortComponentClass::getInstance()),
          static_cast<ClassDefinition*>(mvr::core::ProxyOutPortComponentClass::getInstance())}) {
        // Each proxy carries a filled note port, so the round trip covers a nested object as well
        // as plain values.
        auto proxy = modeltest::withDefaults<mvr::core::ProxyPortComponentBase>(definition, id++);
        SmartPtr<ModelObject> port = filled(mvr::core::NotePortClass::getInstance(), id++);
        // The local smart pointer ends with the loop pass; from then on the proxy's ownership is
        // what keeps the port alive.
        proxy->doSetPort(static_cast<mvr::core::Port*>(port.get()));
        proxy->doSetName(String("Notes"));
        objects.push_back(SmartPtr<ModelObject>(proxy.get()));
    }
    for (SmartPtr<ModelObject> const& object : objects) {
        SCOPED_TRACE(text(object->getDefinition()->getName()));
        std::vector<unsigned char> const all =
            modeltest::bytesOf(object.get(), pindra::core::WriteOptions::ALL_PROPERTIES);
        SmartPtr<ModelObject> whole = model->readObject(all, pindra::core::ReadOptions::ALL_PROPERTIES);
        ASSERT_NE(nullptr, whole.get());
        EXPECT_EQ(object->getDefinition(), whole->getDefinition());
        // Writing the copy again and comparing bytes covers every written property without naming
        // each one. A member lost on reading would show up as a difference.
        EXPECT_EQ(all, modeltest::bytesOf(whole.get(), pindra::core::WriteOptions::ALL_PROPERTIES));

        // Without an option, bytesOf writes as the engine does, leaving transient members out, and
        // the read below uses the matching option.
        std::vector<unsigned char> const engine = modeltest::bytesOf(object.get());
        SmartPtr<ModelObject> read = model->readObject(engine, pindra::core::ReadOptions::NON_TRANSIENT_PROPERTIES);
        ASSERT_NE(nullptr, read.get());
        // Equal bytes cannot show what happened to the transient members, since neither write
        // contains them. That is why the checks below look at the objects themselves.
        EXPECT_EQ(engine, modeltest::bytesOf(read.get()));
        if (auto* vorta = dynamic_cast<mvr::core::VortaEventPort*>(read.get())) {
            EXPECT_EQ(0, vorta->getEventDataSize());
            EXPECT_FALSE(vorta->getIsValuePort());
            // The cast is sound because the copy with all properties was checked above to have the
            // same definition as the original. It still holds 24 and true, which shows that the
            // other copy lost them to the write option and not to the codec.
            auto* original = static_cast<mvr::core::VortaEventPort*>(whole.get());
            EXPECT_EQ(24, original->getEventDataSize());
            EXPECT_TRUE(original->getIsValuePort());
        }
        // The texts, flags, channel count and per-display values are persistent.
        if (auto* port = dynamic_cast<mvr::core::Port*>(read.get())) {
            EXPECT_EQ(String("In \u00e9"), port->getName());
            EXPECT_EQ(String("the input"), port->getDescription());
            EXPECT_EQ(String("In *"), port->getDecoratedName());
            EXPECT_TRUE(port->getIsInport());
            EXPECT_TRUE(port->getIsOptional());
        }
        if (auto* signal = dynamic_cast<mvr::core::SignalPort*>(read.get())) {
            EXPECT_EQ(ChannelCount::QUAD, signal->getChannelCount());
        }
        if (auto* flag = dynamic_cast<mvr::core::BooleanPerDisplayPortBase*>(read.get())) {
            EXPECT_TRUE(flag->getValue());
        }
        if (auto* number = dynamic_cast<mvr::core::IntegerPerDisplayPortBase*>(read.get())) {
            EXPECT_EQ(-7, number->getValue());
        }
        if (auto* proxy = dynamic_cast<mvr::core::ProxyPortComponentBase*>(read.get())) {
            // The name is transient and comes back empty, while the copy read with all properties
            // still has "Notes".
            EXPECT_EQ(String(), proxy->getName());
            EXPECT_EQ(String("Notes"), static_cast<mvr::core::ProxyPortComponentBase*>(whole.get())->getName());
            ASSERT_NE(nullptr, proxy->getPort());
            EXPECT_EQ(String("In \u00e9"), proxy->getPort()->getName());
            // Reading has to restore ownership too: the nested port points back to the
            // relationship of the proxy that was read.
            EXPECT_EQ(proxy->getPortRelationship(), proxy->getPort()->getParentRelationship());
        }
    }
}

// The value type is transient: a value port as the engine writes it reads back without one.
TEST(PortCodecTest, TheEnginesWriteOfAValuePortLeavesItsValueTypeOut) {
    pindra::core::Model* model = modeltest::registeredModel();
    SmartPtr<mvr::core::Port> port = newPort(mvr::core::DecimalPortClass::getInstance(), 60);
    auto type = modeltest::withDefaults<mvr::core::ValueTypeBase>(mvr::core::DecimalValueTypeClass::getInstance(), 61);
    // The value type is set before writing, so a null after reading means that it was left out and
    // not that it was missing from the start.
    static_cast<mvr::core::ValuePortBase*>(port.get())->doSetValueType(type.get());
    SmartPtr<ModelObject> read =
        model->readObject(modeltest::bytesOf(port.get()), pindra::core::ReadOptions::NON_TRANSIENT_PROPERTIES);
    ASSERT_NE(nullptr, read.get());
    EXPECT_EQ(nullptr, static_cast<mvr::core::ValuePortBase*>(read.get())->getValueType());
}

class ProxyPortTest : public componenttest::NodeChangeFixture {};

// NO_NODE stands for a null result, which lets one table describe all three outcomes.
enum NodeKind { NO_NODE, AUDIO, NOTES };

// Any node that is not an audio node has to be a notes node. For some other kind the EXPECT
// records a failure, and NOTES is still returned so that the loop can go on.
NodeKind nodeKind(mvr::core::EngineObjectNode* node) {
    if (node == nullptr)
        return NO_NODE;
    if (dynamic_cast<mvr::core::AudioProxyPortComponentNode*>(node) != nullptr)
        return AUDIO;
    EXPECT_NE(nullptr, dynamic_cast<mvr::core::NotesProxyPortComponentNode*>(node));
    return NOTES;
}

// Needs a node that is not null and is of one of the two kinds, because the second cast is
// unchecked. Callers test the pointer first.
engine::PortType recordedType(mvr::core::EngineObjectNode* node) {
    if (auto* audio = dynamic_cast<mvr::core::AudioProxyPortComponentNode*>(node))
        return audio->getPortType();
    return static_cast<mvr::core::NotesProxyPortComponentNode*>(node)->getPortType();
}

// Audio nodes go with engine types 0 and 1 in both directions. Note ports give notes nodes both
// ways, note triggers just on the in side, and the other kinds listed give none.
TEST_F(ProxyPortTest, ProxiesGetTheNodeOfTheirPortKind) {
    struct Case {
        char const* name;
        // A factory instead of a finished port, since a proxy owns its port and the in and out
        // proxies therefore each need one of their own.
        std::function<SmartPtr<mvr::core::Port>()> port;
        NodeKind in;
        NodeKind out;
    };
    // Both helpers return closures that capture their pointers by value, so they stay valid after
    // the helper has returned and each call makes a new port.
    auto of = [](ClassDefinition* definition) { return [definition] { return newPort(definition); }; };
    auto audio = [](ClassDefinition* definition, ChannelCount* count) {
        return [definition, count] { return signalPort(definition, count); };
    };
    ClassDefinition* audioPort = mvr::core::AudioPortClass::getInstance();
    // What counts is the engine type and not the class: a stereo parameter answers 1 like a stereo
    // audio port and gets an audio node, while quad with 2, octa with 3 and double audio with 4
    // get none. The last row leaves the proxies without a port, which must give no node.
    Case const cases[] = {
        {"mono", audio(audioPort, ChannelCount::MONO), AUDIO, AUDIO},
        {"stereo", audio(audioPort, ChannelCount::STEREO), AUDIO, AUDIO},
        {"parent", audio(audioPort, ChannelCount::PARENT), AUDIO, AUDIO},
        {"quad", audio(audioPort, ChannelCount::QUAD), NO_NODE, NO_NODE},
        {"octa", audio(audioPort, ChannelCount::OCTA), NO_NODE, NO_NODE},
        {"5.1", audio(audioPort, ChannelCount::SURROUND_5_1), NO_NODE, NO_NODE},
        {"double audio", audio(mvr::core::DoubleAudioPortClass::getInstance(), ChannelCount::STEREO), NO_NODE, NO_NODE},
        {"stereo parameter", audio(mvr::core::ContinuousParameterPortClass::getInstance(), ChannelCount::STEREO), AUDIO,
         AUDIO},
        {"notes", of(mvr::core::NotePortClass::getInstance()), NOTES, NOTES},
        {"note triggers", of(mvr::core::NoteTriggerPortClass::getInstance()), NOTES, NO_NODE},
        {"midi", of(mvr::core::MidiPortClass::getInstance()), NO_NODE, NO_NODE},
        {"trigger", of(mvr::core::TriggerPortClass::getInstance()), NO_NODE, NO_NODE},
        {"decimal", of(mvr::core::DecimalPortClass::getInstance()), NO_NODE, NO_NODE},
        {"integer", of(mvr::core::IntegerPortClass::getInstance()), NO_NODE, NO_NODE},
        {"boolean", of(mvr::core::BooleanPortClass::getInstance()), NO_NODE, NO_NODE},
        {"sound", of(mvr::core::SoundPortClass::getInstance()), NO_NODE, NO_NODE},
        {"vorta", [] { return vortaPort(12, false); }, NO_NODE, NO_NODE},
        {"per display", of(mvr::core::BooleanPerDisplayPortClass::getInstance()), NO_NODE, NO_NODE},
        {"no port", [] { return SmartPtr<mvr::core::Port>(); }, NO_NODE, NO_NODE},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        auto in =
            componenttest::make<mvr::core::ProxyInPortComponent>(mvr::core::ProxyInPortComponentClass::getInstance());
        auto out =
            componenttest::make<mvr::core::ProxyOutPortComponent>(mvr::core::ProxyOutPortComponentClass::getInstance());
        // For the row without a port both pointers are null, and so the hooks below are called
        // with null.
        SmartPtr<mvr::core::Port> inPort = c.port(), outPort = c.port();
        in->doSetPort(inPort.get());
        out->doSetPort(outPort.get());
        // The caller owns the node that doCreateNode returns. Declared last, the nodes are
        // destroyed before the ports and proxies they were made from.
        std::unique_ptr<mvr::core::EngineObjectNode> inNode(in->doCreateNode()), outNode(out->doCreateNode());
        EXPECT_EQ(c.in, nodeKind(inNode.get()));
        EXPECT_EQ(c.out, nodeKind(outNode.get()));
        // Both node kinds record the port's own type (note triggers too).
        if (inNode) {
            // A node made for a note trigger port must report 14, the trigger port's code, and not
            // the 12 of a note port, although both kinds share one node class.
            EXPECT_EQ(inPort->getEnginePort(), recordedType(inNode.get()));
        }
        if (outNode) {
            EXPECT_EQ(outPort->getEnginePort(), recordedType(outNode.get()));
        }
    }
}

// The port is owned, unlike a value type, so setting it also moves the parent links, and the old
// port must lose both of its links.
TEST_F(ProxyPortTest, ReplacingThePortDetachesTheOldOneAndAttachesTheNew) {
    auto proxy =
        componenttest::make<mvr::core::ProxyOutPortComponent>(mvr::core::ProxyOutPortComponentClass::getInstance());
    SmartPtr<mvr::core::Port> first = newPort(mvr::core::NotePortClass::getInstance());
    SmartPtr<mvr::core::Port> second = signalPort(mvr::core::AudioPortClass::getInstance(), ChannelCount::STEREO);
    auto* definition = mvr::core::ProxyOutPortComponentClass::getInstance()->getPortRelationshipDefinition();
    OneToOneLog announcements;
    // The log is declared after the proxy and is destroyed first, hence the removal at the end of
    // the test.
    proxy->addModelChangeListener(&announcements);

    definition->doSetValue(proxy.get(), first.get());
    EXPECT_EQ(first.get(), proxy->getPort());
    EXPECT_EQ(proxy.get(), first->getParent());
    EXPECT_EQ(proxy->getPortRelationship(), first->getParentRelationship());
    definition->doSetValue(proxy.get(), second.get());
    EXPECT_EQ(second.get(), proxy->getPort());
    EXPECT_EQ(nullptr, first->getParent());
    EXPECT_EQ(nullptr, first->getParentRelationship());
    EXPECT_EQ(proxy.get(), second->getParent());
    // The proxy has given up its reference to the old port, and the local variable holds the one
    // that is left.
    EXPECT_EQ(1, first->getRefCount());
    // The deleted flag is set on both lines, including the first one, when the proxy held no port
    // yet.
    EXPECT_EQ((Strings{"301 object deleted", "301 object deleted"}), announcements.log);
    // The node follows the port held when it is asked for.
    std::unique_ptr<mvr::core::EngineObjectNode> node(proxy->doCreateNode());
    // The note port held earlier would have given a notes node, so AUDIO shows that nothing from
    // the first port was kept.
    EXPECT_EQ(AUDIO, nodeKind(node.get()));
    proxy->removeModelChangeListener(&announcements);
}

// The proxy's name offers the framework no setter, yet the application's change still reaches its hook.
TEST_F(ProxyPortTest, TheApplicationNamesAProxyThroughTheHookOfANameThatIsNotSettable) {
    auto proxy =
        componenttest::make<mvr::core::ProxyInPortComponent>(mvr::core::ProxyInPortComponentClass::getInstance());
    // The proxy is made without an id argument, so it gets one here before the messages it sends
    // are collected.
    proxy->initId(50);
    auto* name = mvr::core::ProxyInPortComponentClass::getInstance()->getNameAttributeDefinition();
    EXPECT_FALSE(name->isSettable());
    Strings const sent = documenttest::sentBy(proxy.get(), [&](pindra::client::Client*) {
        // The change goes through the definition's doSetValue. The second, equal call has to be as
        // silent as the first, since nothing may be sent back.
        name->doSetValue(proxy.get(), String("Side"));
        name->doSetValue(proxy.get(), String("Side"));
    });
    EXPECT_EQ(Strings{}, sent);
    EXPECT_EQ(String("Side"), proxy->getName());
}

} // namespace
