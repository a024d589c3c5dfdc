// Parameters end to end inside the model: value types and their defaults, ids and the messages a decimal
// value type sends its atom's node; time signatures and item lookups; the value atom base (flags, wire
// form, modulation mappings as the node's container 0, the adjusting and touch messages, the track's
// recorder); the decimal atom (message 2 with the preset flag, the reports of automation and controllers
// coming back as reducible invocations) and its node (range, domains, origin, the settable inport). On the
// real node manager and a replica client's reduction buffer.
#include "model-gen/mavro_core/BiquadValueTypeClass.h"
#include "model-gen/mavro_core/BooleanValueTypeClass.h"
#include "model-gen/mavro_core/ContinuousValueAtomClass.h"
#include "model-gen/mavro_core/DecimalValueAtomClass.h"
#include "model-gen/mavro_core/DecimalValueTypeClass.h"
#include "model-gen/mavro_core/DeviceChainInsertPreviewSessionClass.h"
#include "model-gen/mavro_core/DeviceModulationMappingClass.h"
#include "model-gen/mavro_core/IndexedValueItemBase.h"
#include "model-gen/mavro_core/IndexedValueItemClass.h"
#include "model-gen/mavro_core/IndexedValueTypeClass.h"
#include "model-gen/mavro_core/IntegerValueTypeBase.h"
#include "model-gen/mavro_core/IntegerValueTypeClass.h"
#include "model-gen/mavro_core/MavroDocumentClass.h"
#include "model-gen/mavro_core/MediaRefValueTypeClass.h"
#include "model-gen/mavro_core/MixerModuleClass.h"
#include "model-gen/mavro_core/NumericDomain.h"
#include "model-gen/mavro_core/NumericDomainDefinition.h"
#include "model-gen/mavro_core/NumericUnit.h"
#include "model-gen/mavro_core/NumericUnitDefinition.h"
#include "model-gen/mavro_core/NumericValueAtomClass.h"
#include "model-gen/mavro_core/NumericValueTypeClass.h"
#include "model-gen/mavro_core/SetDoubleAttributeToValueMappingActionClass.h"
#include "model-gen/mavro_core/SettableDecimalValueAtomClass.h"
#include "model-gen/mavro_core/SoundValueTypeClass.h"
#include "model-gen/mavro_core/StringValueTypeClass.h"
#include "model-gen/mavro_core/TempoValueTypeClass.h"
#include "model-gen/mavro_core/TimeSignatureValueTypeClass.h"
#include "model-gen/mavro_core/TrackClass.h"
#include "model-gen/mavro_core/TrackMixerModuleClass.h"
#include "model-gen/mavro_core/TrackRecorderClass.h"
#include "model-gen/mavro_core/ValueAtomClass.h"
#include "model-gen/mavro_core/ValueOriginMode.h"
#include "model-gen/mavro_core/ValueTypeClass.h"
#include "model-gen/mavro_core/VolumeValueAtomClass.h"
#include "model-gen/test/ComponentTestSupport.h"
#include "model-gen/test/DocumentTestSupport.h"
#include "pindra/core/EnumAttributeDefinition.h"
#include "pindra/core/EnumDefinition.h"
#include "pindra/core/EnumValueDefinition.h"
#include "pindra/core/ModelChangeListener.h"
#include "pindra/core/OneToOneRelationshipDefinition.h"
#include "pindra/core/PropertyDefinition.h"
#include "src/main/cpp/core/Arguments.h"
#include "src/main/cpp/core/Context.h"
#include "src/main/cpp/dsp/AudioBuffer.h"
#include "src/main/cpp/port/EventInport.h"
#include "src/main/cpp/port/EventOutport.h"
#include "src/main/cpp/test/EngineTestSupport.h"
#include "src/main/include/engine/event/Events.h"
#include "src/main/model-cpp/atoms/values/DecimalValueAtom.h"
#include "src/main/model-cpp/atoms/values/DecimalValueAtomNode.h"
#include "src/main/model-cpp/atoms/values/DecimalValueType.h"
#include "src/main/model-cpp/atoms/values/IndexedValueType.h"
#include "src/main/model-cpp/atoms/values/SettableDecimalValueAtom.h"
#include "src/main/model-cpp/device/DeviceChainPreviewSession.h"
#include "src/main/model-cpp/device/DeviceModulationMapping.h"
#include "src/main/model-cpp/device/DeviceModulationMappingNode.h"
#include "src/main/model-cpp/document/MavroDocument.h"
#include "src/main/model-cpp/recording/TrackRecorder.h"
#include "src/main/model-cpp/track/Track.h"
#include "src/main/model-cpp/track/TrackMixerModule.h"
#include "src/main/model-cpp/track/TrackNodes.h"
#include "src/main/model-cpp/values/TimeSignatureValueType.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

using base::core::SmartPtr;
using modeltest::text;
using namespace mvr::core;

// Every attribute but the object id, as name=value, in definition order.
std::vector<std::string> attributesOf(pindra::core::ModelObject* object) {
    std::vector<std::string> out;
    // The loop follows the definition's attribute order, so the tests that compare this list pin
    // the order as well as the names and values.
    for (pindra::core::AttributeDefinition* attribute : object->getDefinition()->getAttributeDefinitions()) {
        // The id belongs to the single object and not to the class's defaults, so leaving it out
        // lets objects with different ids be compared against one fixed list.
        if (text(attribute->getName()) == "managed_object_ID")
            continue;
        // The smart pointer takes the boxed value and may be empty. An attribute without a value
        // then prints as name=null instead of being dereferenced. An attribute whose value is an
        // empty string prints with nothing after the equals sign, as value_prefix= does below.
        SmartPtr<base::core::Object> value(attribute->getValue(object));
        out.push_back(text(attribute->getName()) + "=" + (value ? text(value->asString()) : "null"));
    }
    return out;
}

// The ids of the properties the compact-binary encoding writes, in order.
std::vector<int32_t> writtenIds(pindra::core::ClassDefinition const* definition) {
    std::vector<int32_t> ids;
    // Transient properties are skipped. The object id is not filtered here, so a list from this
    // helper would show it if it were ever written.
    for (pindra::core::PropertyDefinition* property : definition->getPropertyDefinitions())
        if (!property->isTransient())
            ids.push_back(property->getId());
    return ids;
}

// The ids of all properties after the object id.
std::vector<int32_t> propertyIds(pindra::core::ClassDefinition const* definition) {
    std::vector<int32_t> ids;
    // Id 14 is the object id. Transient properties stay in this list, which is the difference from
    // writtenIds: comparing both helpers with the same expected ids shows that nothing but the
    // object id is left out of the encoding.
    for (pindra::core::PropertyDefinition* property : definition->getPropertyDefinitions())
        if (property->getId() != 14)
            ids.push_back(property->getId());
    return ids;
}

} // namespace

// --- value types ---

TEST(ValueTypeSchema, MembersInOrderWithTheirIds) {
    // The model is registered before the first class definition is asked for. The schema tests
    // that create no objects by hand start this way too.
    modeltest::registeredModel();
    // Order counts, because the vectors are compared element by element. The tempo type is held to
    // the same list as the decimal type, so a property added to one of them and not to the other
    // fails here.
    std::vector<int32_t> const decimal = {292, 293, 891, 294, 295, 3014, 1988, 296, 4433};
    struct Case {
        pindra::core::ClassDefinition const* definition;
        std::vector<int32_t> ids;
    } const cases[] = {
        {DecimalValueTypeClass::getInstance(), decimal},
        {TempoValueTypeClass::getInstance(), decimal},
        {IntegerValueTypeClass::getInstance(), {345, 346, 6956, 819, 820, 4723, 4724}},
        {IndexedValueTypeClass::getInstance(), {393, 6958}},
        {BooleanValueTypeClass::getInstance(), {4755, 6957}},
        {BiquadValueTypeClass::getInstance(), {616}},
        {TimeSignatureValueTypeClass::getInstance(), {7398}},
        {IndexedValueItemClass::getInstance(), {650}},
        {StringValueTypeClass::getInstance(), {}},
        {SoundValueTypeClass::getInstance(), {}},
    };
    // Two lists are checked against one expectation. A new transient property would show up in the
    // first and be absent from the second, so it could not satisfy both. An empty expected list,
    // as for the string and sound types, means the class has nothing besides its object id.
    for (Case const& c : cases) {
        EXPECT_EQ(propertyIds(c.definition), c.ids) << text(c.definition->getName());
        EXPECT_EQ(writtenIds(c.definition), c.ids) << "all but the object id are written";
    }
}

// Creates one object of each class and compares its printed attributes with literal strings. The
// strings fix the value, the order and the printed form: a double zero is 0.0 while an integer
// zero is 0.
TEST(ValueTypeSchema, NewValueTypesStartAtTheirDefaults) {
    modeltest::registeredModel();
    struct Case {
        pindra::core::ClassDefinition* definition;
        std::vector<std::string> attributes;
    } const cases[] = {
        {DecimalValueTypeClass::getInstance(),
         {"min=0.0", "max=0.0", "default_value=0.0", "domain=linear", "engine_domain=linear", "value_origin=min",
          "pixel_step_size=-1.0", "unit=none", "parameter_smoothing=true"}},
        {TempoValueTypeClass::getInstance(),
         {"min=0.0", "max=0.0", "default_value=0.0", "domain=linear", "engine_domain=linear", "value_origin=min",
          "pixel_step_size=-1.0", "unit=none", "parameter_smoothing=true"}},
        {IntegerValueTypeClass::getInstance(),
         {"min=0", "max=0", "default_value=0", "value_prefix=", "value_postfix=", "value_origin=min",
          "pixel_step_size=-1.0"}},
        {BooleanValueTypeClass::getInstance(), {"icon_name=", "default_value=false"}},
        {BiquadValueTypeClass::getInstance(), {"is_double_precision=false"}},
        {TimeSignatureValueTypeClass::getInstance(), {"default_value=0"}},
        {IndexedValueTypeClass::getInstance(), {"default_value=0"}},
        {IndexedValueItemClass::getInstance(), {"id=0"}},
    };
    for (Case const& c : cases) {
        // The common ModelObject type is enough here, because attributesOf reads through the
        // definition and needs no C++ accessors. That is what lets one loop cover classes that are
        // otherwise unrelated.
        auto object = modeltest::withDefaults<pindra::core::ModelObject>(c.definition);
        EXPECT_EQ(attributesOf(object.get()), c.attributes) << text(c.definition->getName());
    }
}

// Separates what the definition declares from what a new object holds. The domains and the unit
// declare no default, yet the test above finds linear, linear and none in a new decimal type,
// whereas value_origin declares min explicitly.
TEST(ValueTypeSchema, EnumerationDefaultsAndIds) {
    modeltest::registeredModel();
    // The attribute definitions below are cast to their common base so that the braces form a list
    // of a single pointer type, which the range loop needs.
    auto* decimal = DecimalValueTypeClass::getInstance();
    // No declared default, yet a new object starts at the enumeration's first value.
    for (pindra::core::EnumAttributeDefinition* attribute :
         {static_cast<pindra::core::EnumAttributeDefinition*>(decimal->getDomainAttributeDefinition()),
          static_cast<pindra::core::EnumAttributeDefinition*>(decimal->getEngineDomainAttributeDefinition()),
          static_cast<pindra::core::EnumAttributeDefinition*>(decimal->getUnitAttributeDefinition())}) {
        EXPECT_EQ(attribute->getDefaultValue(), nullptr) << text(attribute->getName());
        EXPECT_FALSE(attribute->hasADefaultValue());
    }
    for (pindra::core::EnumAttributeDefinition* attribute :
         {static_cast<pindra::core::EnumAttributeDefinition*>(decimal->getValueOriginAttributeDefinition()),
          static_cast<pindra::core::EnumAttributeDefinition*>(
              IntegerValueTypeClass::getInstance()->getValueOriginAttributeDefinition())}) {
        // A fatal check, because the next lines dereference the default value.
        ASSERT_NE(attribute->getDefaultValue(), nullptr);
        EXPECT_EQ(attribute->getDefaultValue()->getId(), 0);
        EXPECT_EQ(text(attribute->getDefaultValue()->getName()), "min");
    }
    // Ids, not positions.
    struct Case {
        // Each row pairs a position in the enumeration with the id found there. The two differ:
        // log stands at position 3 with id 7, and log10 at position 4 has id 3. Messages and
        // stored data that carry the id would be misread if it were treated as an index.
        pindra::core::EnumDefinition* enumeration;
        uint64_t position;
        char const* name;
        int32_t id;
    } const cases[] = {
        {NumericDomainDefinition::getInstance(), 3, "log", 7},
        {NumericDomainDefinition::getInstance(), 4, "log10", 3},
        {NumericUnitDefinition::getInstance(), 2, "percentage_of_range", 16},
        {NumericUnitDefinition::getInstance(), 7, "module_semitones", 17},
        {NumericUnitDefinition::getInstance(), 17, "degrees", 15},
    };
    for (Case const& c : cases) {
        pindra::core::EnumValueDefinition* value = c.enumeration->getValueDefinitionAt(c.position);
        // Stops the test on a missing position, since the name and id are read through this
        // pointer right after.
        ASSERT_NE(value, nullptr) << c.name;
        EXPECT_EQ(text(value->getName()), c.name);
        EXPECT_EQ(value->getId(), c.id) << c.name;
    }
    EXPECT_EQ(NumericUnitDefinition::getInstance()->getValueDefinitionCount(), 18u);
    // This number identifies something other than the unit within its enumeration: the same value
    // has id 16 in the table above, while getEnumId answers 951.
    EXPECT_EQ(NumericUnit::PERCENTAGE_OF_RANGE->getEnumId(), 951);
}

// Runs each allocation in a child process, so the abort ends only the child and the loop goes on
// to the next class. The expected text is matched against what the child writes to stderr.
TEST(ValueTypeSchemaDeathTest, AbstractValueClassesRefuseAllocation) {
    modeltest::registeredModel();
    for (pindra::core::ClassDefinition* definition : std::vector<pindra::core::ClassDefinition*>{
             ValueTypeClass::getInstance(), NumericValueTypeClass::getInstance(), MediaRefValueTypeClass::getInstance(),
             ValueAtomClass::getInstance(), NumericValueAtomClass::getInstance(),
             ContinuousValueAtomClass::getInstance()})
        EXPECT_DEATH(definition->allocate(), "Illegal state: Cannot allocate an instance of a class that is abstract")
            << text(definition->getName());
}

// Checks the accessors on two packed signatures. In the second one the sub-numerators 3, 2 and 2
// add up to the numerator 7, and the unused fourth part reads 0. In the first the whole numerator
// 4 sits in the first part.
TEST(TimeSignatureValueTypes, PackedValuesDecodeAndAreStoredAsTheyCome) {
    struct Case {
        uint32_t packed;
        int numerator, denominator, tickRate;
        int parts[4];
    } const cases[] = {
        {0x10000024u, 4, 4, 16, {4, 0, 0, 0}},
        {0x0C20803Bu, 7, 8, 12, {3, 2, 2, 0}},
    };
    for (Case const& c : cases) {
        // The accessors take a signed int. Both samples are below 2^31, so the cast keeps their
        // value.
        auto const v = int(c.packed);
        EXPECT_EQ(TimeSignatureValueType::getNumerator(v), c.numerator) << std::hex << c.packed;
        EXPECT_EQ(TimeSignatureValueType::getDenominator(v), c.denominator);
        EXPECT_EQ(TimeSignatureValueType::getTickRate(v), c.tickRate);
        EXPECT_EQ(TimeSignatureValueType::getSubNumerator1(v), c.parts[0]);
        EXPECT_EQ(TimeSignatureValueType::getSubNumerator2(v), c.parts[1]);
        EXPECT_EQ(TimeSignatureValueType::getSubNumerator3(v), c.parts[2]);
        EXPECT_EQ(TimeSignatureValueType::getSubNumerator4(v), c.parts[3]);
    }
    auto type = modeltest::withDefaults<TimeSignatureValueType>(TimeSignatureValueTypeClass::getInstance());
    // The setter does not check its argument, so code that reads the default value back cannot
    // assume that it decodes to a usable signature.
    type->doSetDefaultValue(-1); // no valid signature
    EXPECT_EQ(type->getDefaultValue(), -1);
}

// Two lookups with different answers for "not found" are exercised. getItemIndexWithId searches by
// id and returns -1, while getItemIndex searches by object and returns the item count, which is
// one past the last valid index.
TEST(IndexedValueTypes, ItemsAreFoundByIdNotPosition) {
    modeltest::registeredModel();
    auto type = componenttest::make<IndexedValueType>(IndexedValueTypeClass::getInstance());
    // An empty list gives -1 even for id 0, which is also the id that a new item starts with.
    EXPECT_EQ(type->getItemIndexWithId(0), -1);
    std::vector<SmartPtr<IndexedValueItemBase>> items;
    // Id 5 is used twice on purpose: duplicates are accepted, and the lookup answers with the
    // first match. The vector keeps its own references, so an item can still be named after it has
    // left the list.
    for (int32_t id : {5, 2, 5}) {
        items.push_back(componenttest::make<IndexedValueItemBase>(IndexedValueItemClass::getInstance()));
        items.back()->doSetId(id);
    }
    auto stranger = componenttest::make<IndexedValueItemBase>(IndexedValueItemClass::getInstance());
    EXPECT_EQ(type->getItemIndex(stranger.get()), 0u) << "not in an empty list: the count";
    for (auto const& item : items)
        type->doAddItem(item.get(), type->getItemCount());
    struct Case {
        int32_t id;
        int32_t index;
    } const before[] = {{5, 0}, {2, 1}, {3, -1}};
    for (Case const& c : before)
        EXPECT_EQ(type->getItemIndexWithId(c.id), c.index) << c.id;
    // Removing the first 5 leaves the ids 2, 5. The lookup for 5 now finds the second item at
    // index 1, and 2 moves up to index 0, so an index found earlier is no longer valid after a
    // removal.
    type->doRemoveItem(items[0].get(), 0, true);
    EXPECT_EQ(type->getItemIndexWithId(5), 1);
    EXPECT_EQ(type->getItemIndexWithId(2), 0);
    auto negative = componenttest::make<IndexedValueItemBase>(IndexedValueItemClass::getInstance());
    // Negative ids are ordinary ids. With the item inserted in front the list reads -7, 2, 5, and
    // the lookup returns 0, which cannot be confused with the -1 for a missing id.
    negative->doSetId(-7);
    type->doAddItem(negative.get(), 0);
    EXPECT_EQ(type->getItemIndexWithId(-7), 0);
}

// --- the value atom base and the decimal atom, with their nodes on the node manager ---

namespace {

// A decimal node that writes down what reaches it: messages with their first argument, and the child
// changes of container 0 when they are queued and when they are applied.
class RecordingDecimalNode : public DecimalValueAtomNode {
public:
    // The log belongs to the fixture and is only borrowed here, so it has to outlive the node. The
    // atom is passed on to the base, which works as it would without the recording.
    RecordingDecimalNode(DecimalValueAtom const* atom, std::vector<std::string>* log)
        : DecimalValueAtomNode(atom), mLog(log) {}

    // Writes the line before the base handles the message, so an entry shows that a message
    // arrived, not what it did. The tests check the effect separately through the node's getters.
    // A null argument list leaves the bare message number.
    void onMessage(unsigned int message, engine::Arguments const* arguments) override {
        std::string line = "message " + std::to_string(message);
        if (arguments != nullptr)
            for (int i = 0; i < arguments->getCount(); ++i)
                line += " " + slot(arguments, i);
        mLog->push_back(line);
        DecimalValueAtomNode::onMessage(message, arguments);
    }
    // Like the other overrides, it records first and then forwards, which keeps the real child
    // container up to date. The index is the position in the container, while the name tells which
    // mapping it is.
    void addChildNode(unsigned int type, EngineObjectNode* child, size_t index) override {
        mLog->push_back("add " + std::to_string(type) + " " + name(child) + " " + std::to_string(index));
        DecimalValueAtomNode::addChildNode(type, child, index);
    }
    void removeChildNode(unsigned int type, EngineObjectNode* child, size_t index) override {
        mLog->push_back("remove " + std::to_string(type) + " " + name(child) + " " + std::to_string(index));
        DecimalValueAtomNode::removeChildNode(type, child, index);
    }
    void clearChildNodes(unsigned int type) override {
        mLog->push_back("clear " + std::to_string(type));
        DecimalValueAtomNode::clearChildNodes(type);
    }
    // This is how the log sees a child change being queued: the container is looked up at that
    // time, before add, remove or clear is applied. The method is const, and it can still write
    // because only the pointer to the log is a member.
    NodeChildContainerBase* getChildContainerForChanges(unsigned int type) const override {
        mLog->push_back("queued " + std::to_string(type));
        return DecimalValueAtomNode::getChildContainerForChanges(type);
    }
    // Names the mapping nodes of the test.
    std::vector<EngineObjectNode const*> named;

private:
    // Compares addresses and answers with the place in the named list, not with the child's
    // position in the container. Thus "mapping1" stays mapping1 when it is inserted at index 0. A
    // node that was not registered beforehand is called "other".
    std::string name(EngineObjectNode const* node) const {
        for (size_t i = 0; i < named.size(); ++i)
            if (named[i] == node)
                return "mapping" + std::to_string(i);
        return "other";
    }
    static std::string slot(engine::Arguments const* arguments, int i) {
        switch (arguments->getSlotType(size_t(i))) {
        case engine::Arguments::DOUBLE: {
            // std::to_string prints six decimals, and the trailing zeros are cut while the point
            // stays: 12.25 goes from 12.250000 to 12.25, and 0 goes from 0.000000 to "0.". That is
            // why whole numbers in the expected messages end in a point.
            std::string s = std::to_string(arguments->getDouble(size_t(i)));
            return s.substr(0, s.find_last_not_of('0') + 1);
        }
        case engine::Arguments::BOOL:
            return arguments->getBool(size_t(i)) ? "true" : "false";
        case engine::Arguments::INT:
            return std::to_string(arguments->getInt(size_t(i)));
        case engine::Arguments::NODE_POINTER:
            // The address differs from run to run, so only the kind of argument is logged. A test
            // that cares which node was sent has to ask the receiving node.
            return "node";
        default:
            return "?";
        }
    }
    std::vector<std::string>* mLog;
};

class RecordingDecimalAtom : public DecimalValueAtom {
public:
    explicit RecordingDecimalAtom(std::vector<std::string>* log) : mLog(log) {}
    // Swapping the node class here means that building the node hierarchy through the normal entry
    // point yields a recording node. The static cast in withNode depends on this override.
    EngineObjectNode* doCreateNode() override { return new RecordingDecimalNode(this, mLog); }

private:
    std::vector<std::string>* mLog;
};

using componenttest::AnnouncementLog;

// Gives each test a decimal atom with a value type, and lets it add a node, mappings and a
// listener as needed. Node messages, child changes and model announcements go into one shared log,
// so a test can compare their relative order and not just their presence.
class ValueAtomParameters : public componenttest::NodeChangeFixture {
protected:
    void SetUp() override {
        NodeChangeFixture::SetUp();
        atom = componenttest::makeJournaling<RecordingDecimalAtom>(&log);
        // These fixed ids appear literally in expected requests, such as object_id=70 further
        // down.
        atom->initId(70);
        type = modeltest::withDefaults<DecimalValueType>(DecimalValueTypeClass::getInstance(), 71);
        // The relationship is filled with initValue because doSetValue refuses to replace a value
        // type, as a test below shows.
        DecimalValueAtomClass::getInstance()->getValueTypeRelationshipDefinition()->initValue(atom.get(), type.get());
    }
    void TearDown() override {
        // The listener is a member of the fixture, so it is taken off while the atom still exists,
        // and only if listen() put it there.
        if (listening)
            atom->removeModelChangeListener(&announcements);
        // The order matters: the atom's node goes before the mapping nodes it lists as children,
        // and all nodes go before the model objects they were made from. The base fixture is torn
        // down last.
        node.reset();
        mappingNodes.clear();
        mappings.clear();
        type = nullptr;
        atom = nullptr;
        NodeChangeFixture::TearDown();
    }
    // Builds the atom's node and then registers the mapping nodes under their test names. Call
    // withMappings first, otherwise the names stay empty. Whatever building the node logs is still
    // in the log afterwards, so most tests call take() next.
    void withNode() {
        node.reset(static_cast<RecordingDecimalNode*>(atom->createEngineObjectNodeHierarchy()));
        for (auto const& mapping : mappingNodes)
            node->named.push_back(mapping.get());
    }
    // Mappings with their nodes (owned here, as their source atoms would hold them).
    void withMappings(size_t count, bool polyphonicFirst = false) {
        for (size_t i = 0; i < count; ++i) {
            // The mappings get the ids 80, 81 and so on, clear of the atom's 70 and the type's 71.
            mappings.push_back(modeltest::withDefaults<DeviceModulationMapping>(
                DeviceModulationMappingClass::getInstance(), int32_t(80 + i)));
            // The qualified name calls the base class's setter directly and bypasses any override.
            // The flag is in place before the mapping's node is created below.
            if (i == 0 && polyphonicFirst)
                mappings.back()->DeviceModulationMappingBase::doSetIsPolyphonic(true);
            // The node has to exist before the mapping is added to the atom. Without it only the
            // list changes and the atom's node gets no child, as a later test shows.
            mappingNodes.emplace_back(mappings.back()->createEngineObjectNode());
        }
    }
    void listen() {
        atom->addModelChangeListener(&announcements);
        listening = true;
    }
    // What the atom's client would send after `act` ran on its object-manager thread: attribute changes
    // and invocations (operation id and arguments).
    std::vector<std::string> sentAfter(std::function<void()> const& act) { return sentAfter(atom.get(), act); }
    // Installs the root in a new client, runs the action on the manager thread and empties the
    // reduction buffer there. The result lists attribute changes first and invocations after them,
    // whatever order they happened in, so it cannot be used to check the order between the two
    // kinds.
    std::vector<std::string> sentAfter(pindra::core::ModelObject* root, std::function<void()> const& act) {
        // Called for its effect alone, before the client is created; the returned object is not
        // used.
        pindra::protocol::ProtocolModel::getInstance();
        // Each call gets a client of its own, so its buffer holds only what this one action caused
        // and nothing from an earlier case.
        SmartPtr<documenttest::ReplicaClient> client(new documenttest::ReplicaClient(modeltest::registeredModel()));
        client->install(root);
        std::vector<std::string> sent;
        client->onManagerThread([&] {
            act();
            SmartPtr<pindra::core::ModelObject> requests = client->getReductionBuffer()->empty(nullptr);
            std::vector<std::string> all;
            documenttest::describe(requests.get(), all);
            // Lines that mention an invocation are dropped here, because describeInvocations adds
            // them below in the shorter form of operation id and arguments. Without the filter
            // they would be listed twice.
            for (std::string const& line : all)
                if (line.find("invoke") == std::string::npos)
                    sent.push_back(line);
            documenttest::describeInvocations(requests.get(), sent);
        });
        // The client's object manager is stopped before the client is released at the end of the
        // function. The result was already filled inside the lambda.
        client->getObjectManager()->stop();
        return sent;
    }
    // Returns the entries since the last call and leaves the log empty. The swap exchanges only
    // the contents, so the pointers that the node, the atom and the listener hold to the log stay
    // valid.
    std::vector<std::string> take() {
        std::vector<std::string> taken;
        taken.swap(log);
        return taken;
    }

    // Declared first and therefore destroyed last, after the atom, the node and the listener that
    // hold its address.
    std::vector<std::string> log;
    SmartPtr<RecordingDecimalAtom> atom;
    SmartPtr<DecimalValueType> type;
    std::unique_ptr<RecordingDecimalNode> node;
    std::vector<SmartPtr<DeviceModulationMapping>> mappings;
    // Owns the mapping nodes. The atom's node refers to them as children, so they have to stay
    // alive as long as it does.
    std::vector<std::unique_ptr<EngineObjectNode>> mappingNodes;
    AnnouncementLog announcements{&log};
    // Remembers that listen() was called, so that TearDown removes the listener only when it was
    // added.
    bool listening = false;
};

} // namespace

TEST_F(ValueAtomParameters, ANewAtomAllowsAutomationOnlyAndWritesItsTypeAndThatFlag) {
    auto fresh = modeltest::withDefaults<DecimalValueAtom>(DecimalValueAtomClass::getInstance());
    EXPECT_EQ(
        attributesOf(fresh.get()),
        (std::vector<std::string>{"channel_count=parent", "oversampling=OS1X", "is_manual_override=false",
                                  "has_automation=false", "has_track_automation=false",
                                  "is_playing_clip_automation=false", "is_playing_relative_clip_automation=false",
                                  "automation_playback_time_alignment_delay=0", "allow_automation=true", "value=0.0"}));
    EXPECT_EQ(fresh->getModulationMappingCount(), 0u);
    auto mapping = modeltest::withDefaults<DeviceModulationMapping>(DeviceModulationMappingClass::getInstance());
    // As with the indexed items, a missing object gives the count. Here that is 0, which is also a
    // valid index in a longer list, so a caller has to compare the result with the count.
    EXPECT_EQ(fresh->getModulationMappingIndex(mapping.get()), 0u) << "not in the list: the count";
    // The value type is written by a decimal atom, not by the special decimal atoms.
    auto const inherited = writtenIds(ValueAtomClass::getInstance());
    // Only the tail of the list is compared, so properties written earlier do not matter here. The
    // decimal atom appends 712 to this tail, while the volume atom ends in 7489, 712 and lacks
    // 702.
    EXPECT_EQ(std::vector<int32_t>(inherited.end() - 2, inherited.end()), (std::vector<int32_t>{702, 7489}));
    auto const decimal = writtenIds(DecimalValueAtomClass::getInstance());
    EXPECT_EQ(std::vector<int32_t>(decimal.end() - 3, decimal.end()), (std::vector<int32_t>{702, 7489, 712}));
    auto const volume = writtenIds(VolumeValueAtomClass::getInstance());
    EXPECT_EQ(std::vector<int32_t>(volume.end() - 2, volume.end()), (std::vector<int32_t>{7489, 712}));
    EXPECT_EQ(DecimalValueAtomClass::getInstance()->getValueTypeRelationshipDefinition()->getToClass(),
              DecimalValueTypeClass::getInstance());
    // The operations, in their order.
    std::vector<std::string> operations;
    // The full list is compared, so an operation that is added, removed or moved fails the test.
    // The ids 1163, 9800, 10744 and 10745 come up again below as the invocations the atom sends
    // for its node's reports.
    for (pindra::core::OperationDefinition* operation : DecimalValueAtomClass::getInstance()->getOperationDefinitions())
        operations.push_back(std::to_string(operation->getId()) + " " + text(operation->getName()));
    EXPECT_EQ(operations, (std::vector<std::string>{
                              "2997 notify_engine_started_adjusting", "2998 notify_engine_finished_adjusting",
                              "950 ask_engine_to_restore_automation_control", "10744 begin_touch_by_controller",
                              "10745 end_touch_by_controller", "1163 set_value_from_automation_playback",
                              "9800 set_document_value_from_engine"}));
}

TEST_F(ValueAtomParameters, TheApplicationCannotReplaceTheValueTypeOrTheHelper) {
    auto other = modeltest::withDefaults<DecimalValueType>(DecimalValueTypeClass::getInstance());
    // A refused change is reported on stderr and execution goes on, so the output is captured and
    // searched instead of expecting a failure.
    testing::internal::CaptureStderr();
    DecimalValueAtomClass::getInstance()->getValueTypeRelationshipDefinition()->doSetValue(atom.get(), other.get());
    ValueAtomClass::getInstance()->getEngineSharedMemoryHelperRelationshipDefinition()->doSetValue(atom.get(), nullptr);
    std::string const refused = testing::internal::GetCapturedStderr();
    EXPECT_NE(std::string::npos, refused.find("value_type is not settable"));
    EXPECT_NE(std::string::npos, refused.find("engine_shared_memory_helper is not settable"));
    // Besides the message, the refusal must leave the relationship as SetUp filled it.
    EXPECT_EQ(atom->getValueType(), type.get());
}

// Runs the same actions twice, first without a node and then with one. In the second round the
// stored values already equal the new ones, so the expected messages also show that these setters
// send without comparing against the old value.
TEST_F(ValueAtomParameters, MessagesReachTheNodeOnlyWhenThereIsOne) {
    struct Case {
        char const* what;
        std::function<void()> act;
        char const* message;
    } const cases[] = {
        {"has_track_automation", [&] { atom->doSetHasTrackAutomation(true); }, "message 9 true"},
        {"allow_automation unchanged", [&] { atom->doSetAllowAutomation(true); }, "message 21 true"},
        {"restore automation control", [&] { atom->askEngineToRestoreAutomationControl(); }, "message 12"},
        {"started adjusting", [&] { atom->notifyEngineStartedAdjusting(); }, "message 15"},
        {"finished adjusting", [&] { atom->notifyEngineFinishedAdjusting(); }, "message 16"},
        {"alignment delay", [&] { atom->doSetAutomationPlaybackTimeAlignmentDelay(-64); }, "message 17 -64"},
    };
    // Without a node the hooks only store.
    for (Case const& c : cases)
        change(c.act);
    // Nothing is logged without a node, but the next two checks show that the values were stored.
    // A node that is created later can therefore still find them in the atom.
    EXPECT_TRUE(take().empty());
    EXPECT_TRUE(atom->getHasTrackAutomation());
    EXPECT_EQ(atom->getAutomationPlaybackTimeAlignmentDelay(), -64);
    withNode();
    // Clears whatever was logged while the node was being built, so that each case sees its own
    // message alone.
    take();
    for (Case const& c : cases) {
        change(c.act);
        EXPECT_EQ(take(), std::vector<std::string>{c.message}) << c.what;
    }
    // Looks at the node's own state: messages 9 and 17 were not only delivered but also applied,
    // including the negative delay.
    EXPECT_TRUE(node->hasTrackAutomation());
    EXPECT_EQ(node->getAutomationDelay(), -64);
    expectPoolsBack();
}

TEST_F(ValueAtomParameters, MappingsBecomeTheNodesContainerZeroInListOrder) {
    withMappings(3, true);
    withNode();
    listen();
    take();
    // The second mapping goes in first and the first one is then inserted in front of it, so the
    // log entries show index 0 both times under different names. The final children have to follow
    // the list order and not the order of insertion.
    change([&] { atom->doAddModulationMapping(mappings[1].get(), 0); });
    // The list first, then the child change queued and applied.
    EXPECT_EQ(take(), (std::vector<std::string>{"announced insert 0", "queued 0", "add 0 mapping1 0"}));
    change([&] { atom->doAddModulationMapping(mappings[0].get(), 0); });
    EXPECT_EQ(take(), (std::vector<std::string>{"announced insert 0", "queued 0", "add 0 mapping0 0"}));
    // A fatal check, because the next lines read the children at 0 and 1.
    ASSERT_EQ(node->getModulationChildren().getChildCount(), 2u);
    EXPECT_EQ(node->getModulationChildren().getChildAt(0), mappingNodes[0].get());
    EXPECT_EQ(node->getModulationChildren().getChildAt(1), mappingNodes[1].get());
    EXPECT_TRUE(node->hasModulation());
    // Only mapping 0 was made polyphonic. The flag turns false again once that mapping is removed,
    // although mapping 1 is still a child, so the node has to work it out from its current
    // children.
    EXPECT_TRUE(node->hasPolyphonicModulation());
    // A removal is queued while the list still holds the mapping.
    change([&] { atom->doRemoveModulationMapping(mappings[0].get(), 0, false); });
    EXPECT_EQ(take(), (std::vector<std::string>{"queued 0", "announced remove 0", "remove 0 mapping0 0"}));
    EXPECT_FALSE(node->hasPolyphonicModulation());
    EXPECT_EQ(atom->getModulationMappingAt(0), mappings[1].get());
    // Clearing sends a single clear for the container and not one removal per mapping.
    change([&] { atom->doClearModulationMappings(); });
    EXPECT_EQ(take(), (std::vector<std::string>{"queued 0", "announced clear", "clear 0"}));
    // An empty list still clears the node's children, and announces nothing.
    change([&] { atom->doClearModulationMappings(); });
    EXPECT_EQ(take(), (std::vector<std::string>{"queued 0", "clear 0"}));
    EXPECT_FALSE(node->hasModulation());
    expectPoolsBack();
}

TEST_F(ValueAtomParameters, ANodeBuiltLaterTakesTheMappingsAndAnEarlyChangeOnlyChangesTheList) {
    withMappings(2);
    // Both additions happen before the atom has a node. They are reported on stderr and not
    // refused: the list ends up with two entries.
    testing::internal::CaptureStderr();
    change([&] {
        atom->doAddModulationMapping(mappings[0].get(), 0);
        atom->doAddModulationMapping(mappings[1].get(), 1);
    });
    std::string const said = testing::internal::GetCapturedStderr();
    EXPECT_NE(std::string::npos, said.find("only the list changed"));
    EXPECT_EQ(atom->getModulationMappingCount(), 2u);
    withNode();
    // Building the node takes the children from the list as it stands, so the early additions are
    // not lost.
    ASSERT_EQ(node->getModulationChildren().getChildCount(), 2u);
    EXPECT_EQ(node->getModulationChildren().getChildAt(0), mappingNodes[0].get());
    EXPECT_EQ(node->getModulationChildren().getChildAt(1), mappingNodes[1].get());
    // A mapping without a node (a malformed request) leaves the node's children alone.
    auto bare = modeltest::withDefaults<DeviceModulationMapping>(DeviceModulationMappingClass::getInstance());
    // The base class's method puts the mapping into the list without going through the override.
    // This produces the state to be tested: three entries in the list but only two children,
    // because this mapping has no node.
    atom->ValueAtomBase::doAddModulationMapping(bare.get(), 2);
    take();
    testing::internal::CaptureStderr();
    change([&] { atom->doRemoveModulationMapping(bare.get(), 2, false); });
    EXPECT_NE(std::string::npos, testing::internal::GetCapturedStderr().find("only the list changed"));
    // Not even "queued 0" appears, so the change is given up before the container is looked up.
    // The list goes from three to two entries and the node keeps its two children.
    EXPECT_TRUE(take().empty());
    EXPECT_EQ(atom->getModulationMappingCount(), 2u);
    EXPECT_EQ(node->getModulationChildren().getChildCount(), 2u);
    expectPoolsBack();
}

// Follows the way back from the node to the model: the node sends a numbered message, idle() lets
// the atom handle it, and the client's buffer shows what would go out. Messages 13 and 14 turn
// into attribute changes, 28 and 29 into operations.
TEST_F(ValueAtomParameters, NodeReportsBecomeAttributeChangesAndTouchInvocations) {
    withNode();
    struct Case {
        char const* what;
        unsigned int message;
        engine::Arguments* arguments;
        std::vector<std::string> sent;
    };
    // The first case reports false while the atom already holds false, and nothing goes out: here
    // repeated values are suppressed, unlike in the direction towards the node. The arguments are
    // created with the table and handed over once, so a case cannot be sent a second time.
    std::vector<Case> const cases = {
        {"override repeating the stored value", 13, engine::Arguments::createWithBool(false), {}},
        {"override",
         13,
         engine::Arguments::createWithBool(true),
         {"bool_value_change_request object_id=70 property_id=1241 value=true"}},
        {"clip automation",
         14,
         engine::Arguments::createWithBool(true),
         {"bool_value_change_request object_id=70 property_id=2001 value=true"}},
        {"touch begins", 28, nullptr, {"10744"}},
        {"touch ends", 29, nullptr, {"10745"}},
        {"unknown", 40, nullptr, {}},
    };
    for (Case const& c : cases) {
        // The report waits until idle() runs inside sentAfter. By then the atom is installed in
        // the client, so the change it causes is recorded there.
        node->sendMessage(c.message, c.arguments);
        EXPECT_EQ(sentAfter([&] { idle(); }), c.sent) << c.what;
    }
    // The reports are stored in the atom as well as sent on.
    EXPECT_TRUE(atom->getIsManualOverride());
    EXPECT_TRUE(atom->getIsPlayingClipAutomation());
    expectPoolsBack();
}

TEST_F(ValueAtomParameters, ATrackWhoseNodeComesLaterTellsItsListenersOnceOutsideAPreview) {
    auto track = componenttest::make<Track>(TrackClass::getInstance());
    auto session = componenttest::make<DeviceChainPreviewSession>(DeviceChainInsertPreviewSessionClass::getInstance());
    // The engine is set up before the track's node is created, as in the other tests that build or
    // process engine nodes.
    engine::test::TestEngine engine{64};
    std::unique_ptr<TrackNode> trackNode(new TrackNode(nullptr, true, true));
    withNode();
    take();
    // Registers the same atom twice. A second entry would lead to a second message 19 below.
    track->addTrackRecorderCreationListener(atom.get());
    track->addTrackRecorderCreationListener(atom.get());
    EXPECT_EQ(track->getTrackRecorderCreationListenerCount(), 1u) << "an atom listens once";
    change([&] { track->notifyTrackRecorderCreated(trackNode.get()); });
    // The log shows only that a node was passed; the next line checks that it led to the recorder
    // of this track's node.
    EXPECT_EQ(take(), std::vector<std::string>{"message 19 node"});
    EXPECT_EQ(node->getTrackRecorderNode(), trackNode->getTrackRecorder());
    // Notifying also empties the listener list. An atom that wants to hear about another recorder
    // has to register again, as the preview part below does.
    EXPECT_EQ(track->getTrackRecorderCreationListenerCount(), 0u);
    change([&] { track->notifyTrackRecorderCreated(trackNode.get()); });
    EXPECT_TRUE(take().empty()) << "told once";
    // Entering the session marks the atom as part of a preview. The listener is then registered by
    // hand, so the silence below comes from the atom ignoring the notification and not from a
    // missing registration.
    change([&] { atom->addedToAncestor(session.get()); });
    track->addTrackRecorderCreationListener(atom.get());
    change([&] { track->notifyTrackRecorderCreated(trackNode.get()); });
    EXPECT_TRUE(take().empty()) << "inside a preview";
    // Undoes the entry into the session before the local session object goes away.
    change([&] { atom->aboutToRemoveFromAncestor(session.get(), false); });
}

TEST_F(ValueAtomParameters, UnderATrackTheNodeIsToldOfTheTrackButNotInsideAPreview) {
    auto track = componenttest::make<Track>(TrackClass::getInstance());
    auto session = componenttest::make<DeviceChainPreviewSession>(DeviceChainInsertPreviewSessionClass::getInstance());
    engine::test::TestEngine engine{64};
    // Without nodes nothing is sent.
    change([&] { atom->addedToAncestor(track.get()); });
    std::unique_ptr<TrackNode> trackNode(new TrackNode(nullptr, true, true));
    // Attaches the hand-made node to the track, so the atom can find it through the track when it
    // is told about its ancestor.
    EngineObject::assignNodeCreatedInPlace(track.get(), trackNode.get());
    change([&] { atom->addedToAncestor(track.get()); });
    EXPECT_TRUE(take().empty());
    withNode();
    take();
    change([&] { atom->addedToAncestor(track.get()); });
    EXPECT_EQ(take(), std::vector<std::string>{"message 19 node"});
    EXPECT_EQ(node->getTrackRecorderNode(), trackNode->getTrackRecorder());
    // The session is announced before the track, so the atom already knows that it is inside a
    // preview when the track arrives. The state lasts until the session is left, and then the same
    // track is reported again.
    change([&] {
        atom->addedToAncestor(session.get());
        atom->addedToAncestor(track.get());
    });
    EXPECT_TRUE(take().empty());
    EXPECT_TRUE(atom->isInDeviceChainPreview());
    change([&] {
        atom->aboutToRemoveFromAncestor(session.get(), false);
        atom->addedToAncestor(track.get());
    });
    EXPECT_EQ(take(), std::vector<std::string>{"message 19 node"});
    // The atom's node goes first because it still refers to the recorder of the track's node. The
    // track itself is released before its node, and the pools are checked only after all of them
    // are gone.
    node.reset();
    track = nullptr;
    trackNode.reset();
    expectPoolsBack();
}

TEST_F(ValueAtomParameters, EveryValueFromTheApplicationSendsMessageTwoWithThePresetFlag) {
    // The flag is the process's: set here, given back at the end.
    bool const before = MavroDocument::isAssigningPresetToADevice();
    // The flag is read through a static function but set through a document, so the test needs one
    // even though the atom does not belong to it.
    auto document = componenttest::make<MavroDocument>(MavroDocumentClass::getInstance());
    document->doSetIsAssigningPreset(false);
    withNode();
    take();
    change([&] { atom->doSetValue(0.0); });
    EXPECT_EQ(take(), std::vector<std::string>{"message 2 0. false"}) << "unchanged, sent all the same";
    // The flag travels as an argument of message 2, so each value carries the state in which it
    // was set: -3.5 goes out with true, and 12.25 goes out with false after the flag is cleared.
    document->doSetIsAssigningPreset(true);
    change([&] { atom->doSetValue(-3.5); });
    document->doSetIsAssigningPreset(false);
    change([&] { atom->doSetValue(12.25); });
    EXPECT_EQ(take(), (std::vector<std::string>{"message 2 -3.5 true", "message 2 12.25 false"}));
    EXPECT_EQ(atom->getValue(), 12.25) << "no limit on the value";
    // The type still has min 0 and max 0. If such bounds were applied, the node would hold 0 and
    // not 12.25. The node keeps the value as a float, which represents 12.25 exactly.
    EXPECT_EQ(node->getCurrentValue(), 12.25f) << "a type with equal bounds gives no range";
    document->doSetIsAssigningPreset(before);
    expectPoolsBack();
}

TEST_F(ValueAtomParameters, AutomationAndControllerReportsComeBackAsReducibleInvocations) {
    withNode();
    // The qualified call runs the base class's setter and bypasses the decimal atom's own, so this
    // only places a known value in the model to compare with later.
    atom->DecimalValueAtomBase::doSetValue(0.25);
    // Three reports are waiting when idle() runs, and one invocation comes out, carrying the last
    // value, 0.125. The earlier values are replaced in the reduction buffer, so a consumer cannot
    // count on seeing each step.
    for (double value : {0.5, 0.75, 0.125})
        node->sendMessage(ValueAtom::REPORT_AUTOMATION_VALUE, engine::Arguments::createWithDouble(value));
    EXPECT_EQ(sentAfter([&] { idle(); }), std::vector<std::string>{"1163 0.125"});
    EXPECT_EQ(atom->getValue(), 0.25) << "automation playback stores nothing";
    // A controller's (or the engine's) value: the invocation with no control, then stored unreported.
    node->sendMessage(ValueAtom::REPORT_ENGINE_VALUE,
                      engine::Arguments::createWithDouble(0.625)->addNodePointer(nullptr));
    // This report leaves out the node pointer that the one before passed as null. Both take the
    // same path, and the two reduce to one invocation with 0.875.
    node->sendMessage(ValueAtom::REPORT_ENGINE_VALUE, engine::Arguments::createWithDouble(0.875));
    EXPECT_EQ(sentAfter([&] { idle(); }), std::vector<std::string>{"9800 0.875 null_protocol_value"});
    // Unlike automation playback, this report changes the model value, from 0.25 to 0.875.
    EXPECT_EQ(atom->getValue(), 0.875);
    expectPoolsBack();
}

// --- the decimal node and the value type's messages ---

TEST_F(ValueAtomParameters, ValueTypeChangesReachTheNodeUnlessTheyShouldNot) {
    // Held by an atom without a node, or only shared by a mapping action: nothing sent, no block taken.
    auto shared = modeltest::withDefaults<DecimalValueType>(DecimalValueTypeClass::getInstance());
    // The action refers to the type through its own relationship, so the type has a holder that is
    // not a value atom and has no parameter node to notify.
    auto action =
        modeltest::withDefaults<pindra::core::ModelObject>(SetDoubleAttributeToValueMappingActionClass::getInstance());
    SetDoubleAttributeToValueMappingActionClass::getInstance()->getValueTypeRelationshipDefinition()->initValue(
        action.get(), shared.get());
    // The steps of a change are written out here so that the pool can be measured between
    // beginChange and endChange. After the change has been processed, a block taken needlessly
    // might already have been returned.
    mvr::core::NodeManager::setCurrent(&manager);
    manager.beginChange();
    int const blocks = nodetest::poolBlocksInUse();
    type->doSetMin(1);
    shared->doSetMin(1);
    shared->doSetDomain(NumericDomain::DECIBEL);
    EXPECT_EQ(nodetest::poolBlocksInUse(), blocks);
    manager.endChange();
    mvr::core::NodeManager::setCurrent(nullptr);
    manager.processQueue();
    EXPECT_TRUE(take().empty());
    // Puts the minimum back to 0 before the node is built. The case "unchanged min" and the final
    // range from 0 to 10 rely on it.
    type->doSetMin(0);

    withNode();
    take();
    struct Case {
        char const* what;
        std::function<void()> act;
        std::vector<std::string> messages;
    } const cases[] = {
        {"log sends its id", [&] { type->doSetDomain(NumericDomain::LOG); }, {"message 5 7"}},
        {"log10", [&] { type->doSetEngineDomain(NumericDomain::LOG10); }, {"message 6 3"}},
        {"origin", [&] { type->doSetValueOrigin(ValueOriginMode::CENTER); }, {"message 7 2"}},
        {"unchanged min", [&] { type->doSetMin(0); }, {"message 3 0."}},
        {"max", [&] { type->doSetMax(10); }, {"message 4 10."}},
        {"default", [&] { type->doSetDefaultValue(2.5); }, {"message 8 2.5"}},
        {"unit", [&] { type->doSetUnit(NumericUnit::HERTZ); }, {}},
        {"pixel step size", [&] { type->doSetPixelStepSize(0.5); }, {}},
        {"smoothing", [&] { type->doSetParameterSmoothing(false); }, {}},
    };
    // The cases build on each other, and the node's state is checked once at the end. Unit, pixel
    // step size and smoothing expect an empty list: changing them sends the node nothing.
    for (Case const& c : cases) {
        change(c.act);
        EXPECT_EQ(take(), c.messages) << c.what;
    }
    // The node keeps the enumeration's id as a plain number. LOG arrives as 7 although it stands
    // at position 3 in the enumeration, and LOG10 arrives as 3.
    EXPECT_EQ(node->getDomain(), 7);
    EXPECT_EQ(node->getEngineDomain(), 3);
    EXPECT_EQ(node->getValueOrigin(), 2);
    EXPECT_EQ(node->getMin(), 0.0);
    EXPECT_EQ(node->getMax(), 10.0);
    // The reciprocal follows from the new bounds, 1 / (10 - 0) = 0.1, so the node recomputes it
    // when a bound arrives.
    EXPECT_DOUBLE_EQ(node->getInverseRange(), 0.1);
    expectPoolsBack();
}

TEST_F(ValueAtomParameters, ATempoTypeSendsAsADecimalTypeAndAnIntegerTypeNever) {
    // The object is described by the tempo class but used through the same C++ type as a decimal
    // value type, which is why its setters send the same messages.
    auto tempo = modeltest::withDefaults<DecimalValueType>(TempoValueTypeClass::getInstance());
    // The tempo type gets an atom of its own, because the fixture's atom already has a value type
    // that cannot be replaced. Both write into the same log, and the fixture's atom has no node
    // here, so the entries can only come from the tempo atom's node.
    auto tempoAtom = componenttest::makeJournaling<RecordingDecimalAtom>(&log);
    DecimalValueAtomClass::getInstance()->getValueTypeRelationshipDefinition()->initValue(tempoAtom.get(), tempo.get());
    std::unique_ptr<EngineObjectNode> tempoNode(tempoAtom->createEngineObjectNodeHierarchy());
    change([&] {
        tempo->doSetMin(20);
        tempo->doSetMax(999);
        tempo->doSetDomain(NumericDomain::LOG);
    });
    // Three changes made within one node change arrive as three messages in the order they were
    // made.
    EXPECT_EQ(take(), (std::vector<std::string>{"message 3 20.", "message 4 999.", "message 5 7"}));
    auto integer = modeltest::withDefaults<IntegerValueTypeBase>(IntegerValueTypeClass::getInstance());
    change([&] {
        integer->doSetMin(1);
        integer->doSetMax(5);
        integer->doSetDefaultValue(3);
        integer->doSetValueOrigin(ValueOriginMode::MAX);
    });
    EXPECT_TRUE(take().empty());
    // The node is destroyed before the pools are checked and while its atom is still alive.
    tempoNode.reset();
    expectPoolsBack();
}

// Moves one node through several ranges, including an empty one and a reversed one. A reciprocal
// computed as 1 / (max - min) would divide by zero for the empty range, so the node has to use 0
// when max is not above min.
TEST_F(ValueAtomParameters, EqualBoundsNeverTurnTheOutputIntoInfOrNaN) {
    type->doSetMin(0);
    type->doSetMax(1);
    // The atom has no node yet. The node is built from the stored 0.5, and this value stays the
    // same for all cases while only the bounds move.
    atom->DecimalValueAtomBase::doSetValue(0.5);
    withNode();
    EXPECT_DOUBLE_EQ(node->getInverseRange(), 1.0);
    engine::test::TestEngine engine{64};
    engine::Context context;
    context.setSampleRate(48000.0);
    context.setLen(64);
    struct Case {
        double min, max;
        double inverse;
        float published;
    } const cases[] = {
        {0.5, 1.0, 2.0, 0.5f},
        {1.0, 1.0, 0.0, 0.5f}, // max - min is 0: no range, the reciprocal stays 0
        {1.0, 0.0, 0.0, 0.5f}, // min above max: no range either
        {-1.0, 0.25, 0.8, 0.25f},
    };
    // With valid bounds the reciprocal is 1 / (1 - 0.5) = 2 and 1 / (0.25 + 1) = 0.8. In the last
    // case 0.5 lies above the maximum and is published as 0.25. With no valid range the value
    // passes unlimited, so 0.5 stays 0.5 between bounds of 1 and 1.
    for (Case const& c : cases) {
        change([&] {
            type->doSetMin(c.min);
            type->doSetMax(c.max);
        });
        EXPECT_DOUBLE_EQ(node->getInverseRange(), c.inverse) << c.min << " " << c.max;
        node->processf(&context);
        float const out = node->getOutput()->data()[0];
        // Only finiteness is required of the output sample here; its exact value is the subject of
        // the next test.
        EXPECT_TRUE(std::isfinite(out)) << c.min << " " << c.max;
        EXPECT_EQ(node->getCurrentValue(), c.published);
        // The normalized value depends on the reciprocal, so this is where an infinite one would
        // show.
        EXPECT_TRUE(std::isfinite(node->getNormalizedValue()));
    }
    take();
    expectPoolsBack();
}

TEST_F(ValueAtomParameters, TheOutputIsConvertedIntoTheEngineDomain) {
    // Each value reaches the output at once.
    type->DecimalValueTypeBase::doSetParameterSmoothing(false);
    withNode();
    engine::test::TestEngine engine{64};
    engine::Context context;
    context.setSampleRate(48000.0);
    context.setLen(64);
    struct Case {
        NumericDomain* from;
        NumericDomain* to;
        double value;
        float expected;
        float tolerance;
    } const cases[] = {
        {NumericDomain::PITCH, NumericDomain::LINEAR, 69, 440.0f, 0.01f},
        {NumericDomain::LINEAR, NumericDomain::DECIBEL, 1, 0.0f, 1e-5f},
        {NumericDomain::LINEAR, NumericDomain::DECIBEL, 0, -300.0f, 1e-3f},
        {NumericDomain::DECIBEL, NumericDomain::LINEAR, -6, 0.501187f, 1e-5f},
        {NumericDomain::LOG, NumericDomain::LOG10, 2.302585, 1.0f, 1e-5f},
        {NumericDomain::CUBE_ROOT, NumericDomain::RECIPROCAL, 2, 0.125f, 1e-6f},
        {NumericDomain::LINEAR, NumericDomain::LINEAR, 7, 7.0f, 0.0f},
    };
    // The expected numbers follow from going through the linear value. Cube root 2 is 8 in linear
    // terms, and its reciprocal is 0.125. Log 2.302585 is about 10, whose log10 is 1. -6 dB is
    // 10^(-6/20), about 0.501187. Linear 0 has no finite decibel value and comes out as -300.
    for (Case const& c : cases) {
        // Both domains and the value change together, so the block processed below sees a
        // consistent set. The type's bounds are still equal, and values such as 69 or -6 pass
        // without being limited.
        change([&] {
            type->doSetDomain(c.from);
            type->doSetEngineDomain(c.to);
            atom->doSetValue(c.value);
        });
        node->processf(&context);
        EXPECT_NEAR(node->getOutput()->data()[0], c.expected, c.tolerance)
            << text(c.from->getName()) << " " << text(c.to->getName());
        // Compared exactly and not within a tolerance: the conversion applies to the output
        // buffer, and the published value is just the model's double narrowed to float.
        EXPECT_EQ(node->getCurrentValue(), float(c.value)) << "the published value stays in the value's domain";
    }
    take();
    expectPoolsBack();
}

TEST_F(ValueAtomParameters, ASettableAtomsNodeTakesValuesFromItsFloatEventInport) {
    auto settable = componenttest::make<SettableDecimalValueAtom>(SettableDecimalValueAtomClass::getInstance());
    EXPECT_EQ(SettableDecimalValueAtomNode::VALUE_INPORT_TYPE, 9u);
    auto settableType = modeltest::withDefaults<DecimalValueType>(DecimalValueTypeClass::getInstance());
    DecimalValueAtomClass::getInstance()->getValueTypeRelationshipDefinition()->initValue(settable.get(),
                                                                                          settableType.get());
    std::unique_ptr<EngineObjectNode> built(settable->createEngineObjectNodeHierarchy());
    // The dynamic cast doubles as a check that building through the general entry point produced
    // the settable kind of node.
    auto* settableNode = dynamic_cast<SettableDecimalValueAtomNode*>(built.get());
    ASSERT_NE(settableNode, nullptr);
    ASSERT_NE(settableNode->getValueInport(), nullptr);
    // The plain node has none.
    withNode();
    EXPECT_EQ(node->getValueInport(), nullptr);

    engine::test::TestEngine engine{64};
    engine::Context context;
    context.setSampleRate(48000.0);
    context.setLen(64);
    // The outport stands in for an upstream node and is given the inport's own type, so the two
    // ends match when they are connected. The cast of its buffer to float events below relies on
    // the same type.
    engine::EventOutport upstream(SettableDecimalValueAtomNode::VALUE_INPORT_TYPE, 8);
    settableNode->connectInport(0, &upstream);
    auto* events = static_cast<engine::EventBuffer<engine::FloatEvent>*>(upstream.getEventBuffer());
    events->addEvent({0, 0.25f});
    // The second event has a later time within the same block. Events are added in time order, and
    // after the block the node holds the last one, 0.75.
    events->addEvent({10 << 8, 0.75f});
    settableNode->processf(&context);
    EXPECT_EQ(settableNode->getCurrentValue(), 0.75f);
    // The same value again is no new value.
    events->clear();
    // Repeats 0.75 in a second block. If the node took this for a new value, it would report once
    // more.
    events->addEvent({0, 0.75f});
    settableNode->processf(&context);
    // Disconnects before the local outport goes away. It was declared after the node and would
    // otherwise be destroyed while the node still pointed to it.
    settableNode->connectInport(0, nullptr);
    EXPECT_FALSE(settableNode->getValueInport()->isConnected());
    // Reported once, as a value set in the engine without a controller.
    EXPECT_EQ(sentAfter(settable.get(), [&] { idle(); }), std::vector<std::string>{"9800 0.75 null_protocol_value"});
    // The reported value is also stored in the model, as with a controller's report on the plain
    // atom.
    EXPECT_EQ(settable->getValue(), 0.75);
    built.reset();
    take();
    expectPoolsBack();
}

TEST_F(ValueAtomParameters, ANodeBuiltUnderATrackTakesItsRecorderOrListensForItOutsideAPreview) {
    engine::test::TestEngine engine{64};
    // How the track's node and the parameter's node (the volume of the track's mixer) come about.
    enum class Order {
        TrackFirst,                  // the track's node builds the mixer's, after it took its recorder
        ParameterFirst,              // the mixer's node first, the track's later
        ParameterFirstInAPreview,    // the same inside a device-chain preview
        TrackNodeWithoutRecorderYet, // a track node that has no recorder yet when the parameter's is built
    };
    struct Case {
        char const* what;
        Order order;
        // This number is taken right after the parameter's node is built, so it tells whether that
        // node had to wait. After the track's node has notified its listeners the list is empty
        // again.
        size_t listeners; // the track's recorder-creation listeners once the parameter's node is built
        bool recorder;    // whether the parameter's node knows the track's recorder in the end
    } const cases[] = {
        {"track first", Order::TrackFirst, 0, true},
        {"parameter first", Order::ParameterFirst, 1, true},
        {"inside a preview", Order::ParameterFirstInAPreview, 0, false},
        {"track node without its recorder yet", Order::TrackNodeWithoutRecorderYet, 1, false},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        // The model is built anew for each case, so listeners and nodes from one order of creation
        // cannot influence the next.
        auto track = componenttest::make<Track>(TrackClass::getInstance());
        auto recorder = modeltest::withDefaults<TrackRecorder>(TrackRecorderClass::getInstance());
        // Recorder, mixer and volume are linked with initValue into the chain volume, mixer,
        // track. The two parent checks below confirm it, since the parameter reaches the track
        // only by way of its mixer.
        TrackClass::getInstance()->getTrackRecorderRelationshipDefinition()->initValue(track.get(), recorder.get());
        auto mixer = modeltest::withDefaults<TrackMixerModule>(TrackMixerModuleClass::getInstance());
        TrackClass::getInstance()->getMixerRelationshipDefinition()->initValue(track.get(), mixer.get());
        auto volume = modeltest::withDefaults<DecimalValueAtom>(VolumeValueAtomClass::getInstance());
        ASSERT_NE(volume, nullptr);
        MixerModuleClass::getInstance()->getVolumeRelationshipDefinition()->initValue(mixer.get(), volume.get());
        ASSERT_EQ(volume->getParent(), mixer.get());
        ASSERT_EQ(mixer->getParent(), track.get());
        auto session =
            componenttest::make<DeviceChainPreviewSession>(DeviceChainInsertPreviewSessionClass::getInstance());
        // The atom has to know about the preview before its node is built, because the decision
        // whether to listen for the recorder falls during that step.
        if (c.order == Order::ParameterFirstInAPreview)
            volume->addedToAncestor(session.get());
        std::unique_ptr<TrackNode> trackNode;
        std::unique_ptr<EngineObjectNode> mixerNode;
        size_t listeners = 0;
        switch (c.order) {
        case Order::TrackFirst:
            // The whole hierarchy is built in one go. The parameter's node finds the recorder
            // already there, so no listener is registered.
            change([&] { trackNode.reset(static_cast<TrackNode*>(track->createEngineObjectNodeHierarchy())); });
            listeners = track->getTrackRecorderCreationListenerCount();
            break;
        case Order::ParameterFirst:
        case Order::ParameterFirstInAPreview:
            // The mixer's node is built while the track has none. Outside a preview the atom
            // registers with the track and waits; inside one it does not, and its node is left
            // without a recorder.
            mixerNode.reset(mixer->createEngineObjectNodeHierarchy());
            listeners = track->getTrackRecorderCreationListenerCount();
            // The track's node takes the mixer's (and owns it from then on) and tells its listeners.
            change([&] { trackNode.reset(static_cast<TrackNode*>(track->createEngineObjectNodeHierarchy())); });
            // Ownership has passed to the track's node, so the pointer is let go without deleting.
            // Keeping it would destroy the mixer's node twice.
            mixerNode.release();
            break;
        case Order::TrackNodeWithoutRecorderYet:
            // This node is attached to the track without building the track's hierarchy, so nobody
            // notifies the listeners. The atom stays registered and its node has no recorder at
            // the end.
            trackNode = std::make_unique<TrackNode>(nullptr, true, true);
            EngineObject::assignNodeCreatedInPlace(track.get(), trackNode.get());
            mixerNode.reset(mixer->createEngineObjectNodeHierarchy());
            listeners = track->getTrackRecorderCreationListenerCount();
            break;
        }
        auto* node = dynamic_cast<DecimalValueAtomNode*>(volume->getNode());
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(listeners, c.listeners);
        EXPECT_EQ(node->getTrackRecorderNode() != nullptr, c.recorder);
        if (c.recorder) {
            // Checks that it is the recorder of this very track node, whether it was taken
            // directly or handed over by the notification.
            EXPECT_EQ(node->getTrackRecorderNode(), trackNode->getTrackRecorder());
            EXPECT_EQ(track->getTrackRecorderCreationListenerCount(), 0u);
        }
        if (c.order == Order::ParameterFirstInAPreview)
            volume->aboutToRemoveFromAncestor(session.get(), false);
        // Holds a node only in the last case: it was released in the two parameter-first cases and
        // not set in the track-first case. There it goes before the track's node, which does not
        // own it.
        mixerNode.reset();
        trackNode.reset();
        idle();
    }
}
