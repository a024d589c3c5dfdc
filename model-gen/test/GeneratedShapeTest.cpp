// The shape of the generated classes as the model sees it: member order and ids through inheritance,
// narrowed relationships, the storage that a class without a hand-written class allocates, and the
// refusals of the framework that generated code keeps.
#include "base/core/BoxedValues.h"
#include "model-gen/mavro_core/EngineHardwareAudioDestinationClass.h"
#include "model-gen/mavro_core/EngineHardwareAudioSourceBase.h"
#include "model-gen/mavro_core/EngineHardwareAudioSourceClass.h"
#include "model-gen/model_gen_test/GadgetClass.h"
#include "model-gen/model_gen_test/PartBase.h"
#include "model-gen/model_gen_test/PartClass.h"
#include "model-gen/model_gen_test/PlainThingBase.h"
#include "model-gen/model_gen_test/PlainThingClass.h"
#include "model-gen/model_gen_test/SpecialPartBase.h"
#include "model-gen/model_gen_test/SpecialPartClass.h"
#include "model-gen/model_gen_test/SpecialWidgetClass.h"
#include "model-gen/model_gen_test/WidgetBase.h"
#include "model-gen/model_gen_test/WidgetClass.h"
#include "model-gen/test/ModelTestSupport.h"
#include "model-gen/test/hand/gentest/Gadget.h"
#include "pindra/core/EnumValueDefinition.h"
#include "pindra/core/Int32AttributeDefinition.h"
#include "pindra/core/ParameterDefinition.h"
#include "pindra/core/PropertyDefinition.h"
#include "pindra/core/ReadOptions.h"
#include "pindra/core/WriteOptions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using base::core::SmartPtr;
using base::core::String;
using modeltest::memberList;
using modeltest::text;
using namespace mvr::model_gen_test;
using pindra::core::ClassDefinition;
using pindra::core::ModelObject;


// Each entry is a member's id, a space and its name, the form in which memberList gives them. The
// order counts as well as the content, and the ids need not be consecutive: 508 is followed by
// 511.
std::vector<std::string> const GADGET_MEMBERS = {
    "14 managed_object_ID", "501 level", "502 label", "503 strict_count", "504 fixed_code", "505 tone",
    "506 mood", "507 enabled", "508 samples", "511 parts", "512 links", "513 partner", "514 core_part",
    "515 holder", "516 watched", "517 nudge", "518 ping", "519 ask"};

TEST(GeneratedShapeTest, MemberListsBeginWithTheObjectIdThenTheOldestAncestorsMembers) {
    // Each test starts with this call, before it asks any class for its definition. The two tests
    // that read bytes back also keep the returned model.
    modeltest::registeredModel();
    std::vector<std::string> widget = GADGET_MEMBERS;
    // A subclass's own member goes after all the inherited ones, so the widget list is the gadget
    // list with one entry at its end.
    widget.push_back("530 weight");
    struct Expected {
        ClassDefinition* definition;
        std::vector<std::string> members;
    };
    // The table holds the definitions themselves, so it is built here, after the registration, and
    // not beside GADGET_MEMBERS at namespace scope.
    Expected const cases[] = {
        {GadgetClass::getInstance(), GADGET_MEMBERS},
        {WidgetClass::getInstance(), widget},
        // Narrowing "partner" adds nothing and moves nothing.
        {SpecialWidgetClass::getInstance(), widget},
        {PartClass::getInstance(), {"14 managed_object_ID", "520 size"}},
        {SpecialPartClass::getInstance(), {"14 managed_object_ID", "520 size", "521 pieces", "522 sightings"}},
        {PlainThingClass::getInstance(), {"14 managed_object_ID"}},
    };
    for (Expected const& c : cases) {
        // Names the class in failure messages, since all the cases share the same checks.
        SCOPED_TRACE(text(c.definition->getName()));
        EXPECT_EQ(memberList(c.definition), c.members);
        auto const* id = c.definition->getMemberDefinitions().front().get();
        auto const* property = dynamic_cast<pindra::core::PropertyDefinition const*>(id);
        // The next line dereferences the pointer, so a failed cast has to end the test here. That
        // also skips the remaining classes in the table.
        ASSERT_NE(property, nullptr);
        // The id is a property, but a transient one. This is why it leads each list of members yet
        // takes no bytes in the wire test further down.
        EXPECT_TRUE(property->isTransient());
        EXPECT_NE(dynamic_cast<pindra::core::Int32AttributeDefinition const*>(id), nullptr);
        // Properties are the wire order: the members without the operations.
        size_t properties = 0;
        // An operation such as nudge or ping fails the cast and adds 0, while an attribute or a
        // relationship adds 1. The sum must match the list that the class keeps for its
        // properties.
        for (auto const& member : c.definition->getMemberDefinitions())
            properties += dynamic_cast<pindra::core::PropertyDefinition const*>(member.get()) ? 1 : 0;
        EXPECT_EQ(c.definition->getPropertyDefinitions().size(), properties);
    }
}

TEST(GeneratedShapeTest, ANarrowedRelationshipDiffersOnlyInItsTargetClass) {
    modeltest::registeredModel();
    auto* widget = WidgetClass::getInstance();
    auto* special = SpecialWidgetClass::getInstance();
    // Index 11 is the place of "partner" in GADGET_MEMBERS, counting managed_object_ID as 0. A
    // member added before it in the schema moves it, and then both lookups need the new index.
    pindra::core::MemberDefinition* inherited = widget->getMemberDefinitions()[11].get();
    pindra::core::MemberDefinition* narrowed = special->getMemberDefinitions()[11].get();
    ASSERT_EQ(text(narrowed->getName()), "partner");
    // The subclass has a definition object of its own in the same slot, with the same id. A
    // pointer taken from the widget class therefore does not stand for the special widget's
    // partner.
    EXPECT_NE(inherited, narrowed);
    EXPECT_EQ(narrowed->getId(), inherited->getId());
    // This cast is unchecked and relies on the index above. The narrowed one is cast dynamically
    // instead, because its exact type is part of what is tested.
    auto* wide = static_cast<GadgetClass::PartnerRelationshipDefinition*>(inherited);
    auto* narrow = dynamic_cast<SpecialWidgetClass::PartnerRelationshipDefinition*>(narrowed);
    ASSERT_NE(narrow, nullptr);
    EXPECT_EQ(wide->getToClass(), PartClass::getInstance());
    EXPECT_EQ(narrow->getToClass(), SpecialPartClass::getInstance());
    EXPECT_EQ(narrow->getOwnership(), wide->getOwnership());
    EXPECT_EQ(narrow->isOptional(), wide->isOptional());
    EXPECT_EQ(text(narrow->getRole()), "partner");
    // The storage of an object of the narrowing class works through the narrower definition.
    SmartPtr<ModelObject> object(special->allocate());
    // Called by hand after allocate() in each test that goes on to use a widget's fields or
    // relationships.
    object->afterAllocation();
    // The relationship is reached through the ancestor type Gadget, yet it must report the
    // subclass's definition, so the target class in force is the narrower one.
    EXPECT_EQ(static_cast<Gadget*>(object.get())->getPartnerRelationship()->getDefinition(), narrow);
    // Lookups by name and by id find the narrower one too.
    EXPECT_EQ(special->getMemberDefinition(String("partner")), narrowed);
    EXPECT_EQ(special->getMemberDefinition(513), narrowed);
}

TEST(GeneratedShapeTest, AClassWithoutBehaviourAllocatesItsStorage) {
    modeltest::registeredModel();
    SmartPtr<ModelObject> widget(WidgetClass::getInstance()->allocate());
    EXPECT_NE(dynamic_cast<WidgetBase*>(widget.get()), nullptr);
    // The allocated widget is also a Gadget, the hand-written class of its ancestor. The other
    // tests rely on this when they cast widgets to Gadget without a check.
    EXPECT_NE(dynamic_cast<Gadget*>(widget.get()), nullptr);
    EXPECT_EQ(widget->getDefinition(), WidgetClass::getInstance());
    SmartPtr<ModelObject> part(PartClass::getInstance()->allocate());
    EXPECT_NE(dynamic_cast<PartBase*>(part.get()), nullptr);
    // The only class with a default constructor builds complete objects.
    ASSERT_TRUE(SpecialPartClass::getInstance()->hasDefaultConstructor());
    SmartPtr<ModelObject> made = SpecialPartClass::getInstance()->newInstance();
    auto* special = dynamic_cast<SpecialPartBase*>(made.get());
    ASSERT_NE(special, nullptr);
    EXPECT_EQ(special->getPiecesRelationship()->getParent(), made.get());
    SmartPtr<ModelObject> piece(PartClass::getInstance()->allocate());
    special->addPiece(static_cast<PartBase*>(piece.get()));
    // The same part is added a second time on purpose. The list accepts duplicates and counts both
    // entries.
    special->addPiece(static_cast<PartBase*>(piece.get()), 0);
    EXPECT_EQ(special->getPieceCount(), 2u);
    // Removal takes out one entry and not every match, so the count goes from 2 to 1.
    special->removePiece(static_cast<PartBase*>(piece.get()), false);
    EXPECT_EQ(special->getPieceCount(), 1u);
    // The two references are the SmartPtr in this test and the one entry still in the list.
    EXPECT_EQ(piece->getRefCount(), 2);
}

TEST(GeneratedShapeTest, FlagsAndDefaultsComeFromTheSchema) {
    modeltest::registeredModel();
    auto* gadget = GadgetClass::getInstance();
    EXPECT_FALSE(gadget->getLevelAttributeDefinition()->isObservable());
    EXPECT_TRUE(gadget->getLevelAttributeDefinition()->isSettable());
    EXPECT_TRUE(gadget->getLevelAttributeDefinition()->canChangesBeReduced());
    EXPECT_FALSE(gadget->getStrictCountAttributeDefinition()->canChangesBeReduced());
    EXPECT_FALSE(gadget->getFixedCodeAttributeDefinition()->isSettable());
    EXPECT_FALSE(gadget->getCorePartRelationshipDefinition()->isSettable());
    EXPECT_TRUE(gadget->getHolderRelationshipDefinition()->isSettable());
    // An enumeration default is the value with the schema's ordinal, which need not be the first.
    ASSERT_TRUE(gadget->getToneAttributeDefinition()->hasADefaultValue());
    EXPECT_EQ(gadget->getToneAttributeDefinition()->getDefaultValue()->getEnumValue(), Tone::BRIGHT);
    EXPECT_FALSE(gadget->getMoodAttributeDefinition()->hasADefaultValue());
    EXPECT_TRUE(gadget->getNudgeOperationDefinition()->canBeReduced());
    EXPECT_FALSE(gadget->getPingOperationDefinition()->canBeReduced());
    EXPECT_FALSE(gadget->getPingOperationDefinition()->isAbstract());
    EXPECT_EQ(gadget->getPingOperationDefinition()->getParameterDefinitionCount(), 3u);
    // Index 2 is the last of the three parameters. Its type must be the very type object of the
    // part class, not merely an equal one.
    EXPECT_EQ(gadget->getPingOperationDefinition()->getParameterDefinitionAt(2)->getType(),
              PartClass::getInstance()->getType());
}

TEST(GeneratedShapeTest, AByteArrayWithADeclaredDefaultIsOptionalAndTakesItAndOneWithoutStaysRequired) {
    modeltest::registeredModel();
    // The hardware audio source's routing defaults to empty; the destination's declares none.
    auto* source = mvr::core::EngineHardwareAudioSourceClass::getInstance()->getChannelRoutingAttributeDefinition();
    EXPECT_TRUE(source->hasADefaultValue());
    EXPECT_FALSE(source->isRequired());
    // An empty default is still a default: hasADefaultValue() is true although there are no bytes
    // in it. Code that took emptiness for absence would make the attribute required.
    EXPECT_TRUE(source->getDefaultValue().empty());
    auto* destination =
        mvr::core::EngineHardwareAudioDestinationClass::getInstance()->getChannelRoutingAttributeDefinition();
    EXPECT_FALSE(destination->hasADefaultValue());
    EXPECT_TRUE(destination->isRequired());

    auto object = modeltest::withDefaults<mvr::core::EngineHardwareAudioSourceBase>(
        mvr::core::EngineHardwareAudioSourceClass::getInstance());
    ASSERT_NE(object.get(), nullptr);
    // Writes straight into the field, without the setter. The two bytes move the value off its
    // default, so the checks after the reset prove that the reset did the work and not that the
    // field was empty from the start.
    source->getFieldPointer(object.get())->assign({1, 2});
    EXPECT_FALSE(source->isAtDefaultValue(object.get()));
    source->initWithDefaultInitialValue(object.get());
    EXPECT_TRUE(object->getChannelRouting().empty());
    EXPECT_TRUE(source->isAtDefaultValue(object.get()));
}

TEST(GeneratedShapeTest, AnOutgoingChangeWithoutAConnectionOnlyStores) {
    modeltest::registeredModel();
    SmartPtr<ModelObject> object(WidgetClass::getInstance()->allocate());
    object->afterAllocation();
    auto* gadget = static_cast<Gadget*>(object.get());
    gadget->setLevel(9);
    // Null is a legal partner and clears the relationship.
    gadget->setPartner(nullptr);
    gadget->nudge(1.0, Tone::PLAIN);
    gadget->ask(String("anyone?"));
    EXPECT_EQ(gadget->getLevel(), 9);
    // The hand-written class's list of calls stays empty, so neither the setters nor the two
    // operations led to a recorded call on this side.
    EXPECT_TRUE(gadget->calls.empty());
}

// Serializes into a fresh vector each time, so the results of two calls can be compared whole. The
// object must not be null.
std::vector<unsigned char> bytesOf(ModelObject const* object) {
    std::vector<unsigned char> bytes;
    object->asByteArray(bytes, pindra::core::WriteOptions::DEFAULT);
    return bytes;
}

TEST(GeneratedShapeTest, ObjectsTravelAsClassIdAndPropertiesAndAreReadWithoutHooks) {
    pindra::core::Model* model = modeltest::registeredModel();
    // A part: its class id 5004, then "size" as a float; the object id is transient.
    SmartPtr<ModelObject> part(PartClass::getInstance()->allocate());
    part->afterAllocation();
    PartClass::getInstance()->getSizeAttributeDefinition()->initValue(part.get(), 1.5f);
    // 5004 is 0x138C, written with the high byte first, and 1.5 as a 32-bit float is 0x3FC00000.
    // Eight bytes in all leave no room for an object id or a length.
    EXPECT_EQ(bytesOf(part.get()), (std::vector<unsigned char>{0x00, 0x00, 0x13, 0x8C, 0x3F, 0xC0, 0x00, 0x00}));

    SmartPtr<ModelObject> object(WidgetClass::getInstance()->allocate());
    object->afterAllocation();
    // The defaults go in first, because running this loop after the assignments below would
    // overwrite them. The label is not assigned here, so the "Gadget" expected in the copy is its
    // default.
    for (pindra::core::PropertyDefinition* property : WidgetClass::getInstance()->getPropertyDefinitions())
        property->initWithDefaultInitialValue(object.get());
    auto* gadget = static_cast<Gadget*>(object.get());
    auto* definition = GadgetClass::getInstance();
    definition->getLevelAttributeDefinition()->initValue(object.get(), 7);
    definition->getToneAttributeDefinition()->initValue(object.get(), Tone::UNSUPPORTED);
    // Each item's SmartPtr ends with its pass through the loop, so from then on the list is what
    // keeps the part alive until the object is written.
    for (int i = 0; i < 2; ++i) {
        SmartPtr<ModelObject> item(PartClass::getInstance()->allocate());
        item->afterAllocation();
        definition->getPartsRelationshipDefinition()->doAddItem(object.get(), item.get(), 0);
    }
    gadget->calls.clear();
    std::vector<unsigned char> bytes = bytesOf(object.get());
    // Guards the iterator arithmetic below, which needs at least four bytes. The expected 0x138A
    // is 5002, the widget's class id.
    ASSERT_GE(bytes.size(), 4u);
    EXPECT_EQ(std::vector<unsigned char>(bytes.begin(), bytes.begin() + 4),
              (std::vector<unsigned char>{0x00, 0x00, 0x13, 0x8A}));

    SmartPtr<ModelObject> read = model->readObject(bytes, pindra::core::ReadOptions::NON_TRANSIENT_PROPERTIES);
    auto* copy = dynamic_cast<Gadget*>(read.get());
    ASSERT_NE(copy, nullptr);
    // The caller never names a class to readObject(), so the widget definition has to come from
    // the id at the head of the bytes.
    EXPECT_EQ(read->getDefinition(), WidgetClass::getInstance());
    EXPECT_TRUE(copy->calls.empty());
    EXPECT_EQ(copy->getLevel(), 7);
    EXPECT_EQ(copy->getTone(), Tone::UNSUPPORTED);
    EXPECT_EQ(copy->getLabel(), String("Gadget"));
    ASSERT_EQ(copy->getPartCount(), 2u);
    // Reading also restores the link back from the part: its parent relationship is the copy's own
    // parts relationship, not that of the object that was written.
    EXPECT_EQ(copy->getPartAt(0)->getParentRelationship(), copy->getPartsRelationship());
    // Writing the copy again must give identical bytes, which also covers the written properties
    // that have no check of their own above.
    EXPECT_EQ(bytesOf(read.get()), bytes);
}

TEST(GeneratedShapeDeathTest, TheFrameworkRefusalsStopWithTheirTexts) {
    // In this style the child process runs the test again from its start up to the statement that
    // should die, so the setup below is repeated for each EXPECT_DEATH.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    modeltest::registeredModel();
    SmartPtr<ModelObject> object(WidgetClass::getInstance()->allocate());
    object->afterAllocation();
    SmartPtr<ModelObject> part(PartClass::getInstance()->allocate());
    SmartPtr<base::core::Int32> one(new base::core::Int32(1));
    auto* gadget = GadgetClass::getInstance();
    EXPECT_DEATH(gadget->allocate(), "Illegal state: Cannot allocate an instance of a class that is abstract");
    // The framework names the class by its qualified name.
    EXPECT_DEATH(WidgetClass::getInstance()->newInstance(),
                 "Illegal state: model_gen_test\\.widget does not have a default constructor");
    // The expected text is a regular expression, so the dot in the qualified name is escaped to
    // match only a dot.
    EXPECT_DEATH(PlainThingClass::getInstance()->newInstance(),
                 "Illegal state: model_gen_test\\.plain_thing does not have a default constructor");
    EXPECT_DEATH(gadget->getFixedCodeAttributeDefinition()->setValue(object.get(), one.get()),
                 "Illegal state: The value of the fixed_code attribute cannot be changed");
    // setValue() stops the process for a relationship that is not settable. The next test makes
    // the same change through doSetValue(), which reports it and returns.
    EXPECT_DEATH(gadget->getCorePartRelationshipDefinition()->setValue(object.get(), part.get()),
                 "Illegal state: core_part is not settable");
}

// The application's change to a relationship fixed at reading is its mistake: refused, and the engine goes on.
TEST(GeneratedShapeTest, AChangeFromTheApplicationToAFixedRelationshipIsRefused) {
    modeltest::registeredModel();
    SmartPtr<ModelObject> object(WidgetClass::getInstance()->allocate());
    object->afterAllocation();
    SmartPtr<ModelObject> part(PartClass::getInstance()->allocate());
    auto* definition = GadgetClass::getInstance()->getCorePartRelationshipDefinition();
    // Capture has to start before the call. The comparison is exact, newline included, so any
    // other output to stderr in between fails the test.
    testing::internal::CaptureStderr();
    definition->doSetValue(object.get(), part.get());
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Refused a change from the application: core_part is not settable\n");
    // The refusal leaves the relationship as it was, still null, with nothing of the new value
    // stored.
    EXPECT_EQ(definition->getValue(object.get()), nullptr);
}

TEST(GeneratedShapeTest, AWeakListNamesItsItemsWithoutHoldingThem) {
    pindra::core::Model* model = modeltest::registeredModel();
    SmartPtr<ModelObject> made = SpecialPartClass::getInstance()->newInstance();
    auto* special = static_cast<SpecialPartBase*>(made.get());
    SmartPtr<ModelObject> seen(PartClass::getInstance()->allocate());
    special->addPiece(static_cast<PartBase*>(seen.get()));
    // Taken after the part has joined the pieces, so that list's reference is already counted and
    // any later rise could come only from the sightings.
    int const counted = seen->getRefCount();
    special->addSighting(static_cast<PartBase*>(seen.get()));
    special->addSighting(static_cast<PartBase*>(seen.get()), 0);
    EXPECT_EQ(seen->getRefCount(), counted);
    // Neither list becomes the part's parent, unlike the parts of a gadget, which point back to
    // their relationship.
    EXPECT_EQ(seen->getParentRelationship(), nullptr);
    ASSERT_EQ(special->getSightingCount(), 2u);
    EXPECT_EQ(special->getSightingAt(1), seen.get());
    special->removeSighting(static_cast<PartBase*>(seen.get()), false);
    EXPECT_EQ(special->getSightingCount(), 1u);

    // On the wire a weak item is a reference to the object written before it (the shared piece).
    std::vector<unsigned char> const bytes = bytesOf(made.get());
    std::vector<unsigned char> const tail = {0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x03};
    ASSERT_GE(bytes.size(), tail.size());
    // Sightings is the last member of the class, so its bytes end the output and the check need
    // not depend on what comes before them.
    EXPECT_EQ(std::vector<unsigned char>(bytes.end() - static_cast<std::ptrdiff_t>(tail.size()), bytes.end()), tail);
    SmartPtr<ModelObject> read = model->readObject(bytes, pindra::core::ReadOptions::NON_TRANSIENT_PROPERTIES);
    auto* copy = dynamic_cast<SpecialPartBase*>(read.get());
    ASSERT_NE(copy, nullptr);
    ASSERT_EQ(copy->getPieceCount(), 1u);
    ASSERT_EQ(copy->getSightingCount(), 1u);
    // Both lists must give the same object: the reference resolves to the piece already read and
    // does not create a second part. This works because pieces (521) precede sightings (522) in
    // the member order.
    EXPECT_EQ(copy->getSightingAt(0), copy->getPieceAt(0));
}

} // namespace
