/*
 * Checks how model objects are read from a stream of tokens. Each test scripts a
 * ScriptedObjectInput token by token, passes it to readObject or readObjectHeader, and then
 * compares the resulting object or the exception. Objects in a script are numbered from 1 in the
 * order in which they begin, skipped ones included, and reference tokens use these numbers, so
 * inserting an object shifts every later number. Token order must nest properly: each property,
 * list and object that is opened has to be closed in turn. The remaining-token count and the
 * static live counters show that skipped parts are consumed and released.
 */
#include "pindra/core/BadObjectReferenceException.h"
#include "pindra/core/CannotReadAbstractObjectException.h"
#include "pindra/core/MissingPropertyException.h"
#include "pindra/core/UnexpectedObjectTypeException.h"
#include "pindra/core/UnknownClassException.h"
#include "pindra/io/TypeIdentifier.h"
#include "pindra/test/RingModule.h"
#include "pindra/test/ScriptedObjectInput.h"
#include "pindra/test/TestObjectsFixture.h"

#include <gtest/gtest.h>

#include <string>

using base::core::SmartPtr;
using base::core::String;
using pindra::core::ModelObject;
using pindra::core::ReadOptions;
using pindra::io::ClassIdentifier;
using pindra::io::PropertyIdentifier;
using pindra::test::ScriptedObjectInput;
using pindra::test::Token;
using testmodel::NodeBase;
using testmodel::Track;
using testmodel::TrackClass;

namespace {

// Script builders for one property of each kind.
ScriptedObjectInput& int32Property(ScriptedObjectInput& in, PropertyIdentifier const& id, int32_t value) {
    // Opens the property, adds one value and closes it again, so calls can follow one another
    // without leaving a property open. Enum values travel this way too: the fade property is
    // written as int32 1 and read back as Shade::LIGHT.
    in.property(id, &pindra::io::gInt32).add(Token::number(Token::INT32, value));
    return in.add(Token::of(Token::PROPERTY_END));
}

ScriptedObjectInput& stringProperty(ScriptedObjectInput& in, PropertyIdentifier const& id, char const* value) {
    in.property(id, &pindra::io::gString).add(Token::string(Token::STRING, String(value)));
    return in.add(Token::of(Token::PROPERTY_END));
}

// The three track properties without a default.
ScriptedObjectInput& requiredTrackProperties(ScriptedObjectInput& in) {
    // A script for a track needs all three of these, or the read ends in a
    // MissingPropertyException. Tests that want that failure write the properties out themselves
    // and leave one away.
    stringProperty(in, PropertyIdentifier(String("code"), 4805), "ab");
    in.property(PropertyIdentifier(String("length"), 4809), &pindra::io::gInt64).add(Token::number(Token::INT64, 5));
    in.add(Token::of(Token::PROPERTY_END));
    return int32Property(in, PropertyIdentifier(String("fade"), 4811), 1);
}

// Adds a whole object but not the property or list item around it. The caller must open that first
// and close it afterwards. The node takes the next object number, which matters to any reference
// that comes later in the script.
ScriptedObjectInput& labelledNode(ScriptedObjectInput& in, char const* label) {
    in.add(Token::objectBegin(ClassIdentifier(1021)));
    stringProperty(in, PropertyIdentifier(String("label"), 4870), label);
    return in.add(Token::of(Token::OBJECT_END));
}

} // namespace

TEST_F(ObjectModelTest, PropertiesComeInAnyOrderAndAreFoundByIdElseByName) {
    ScriptedObjectInput in;
    in.add(Token::objectBegin(ClassIdentifier(1001)));
    int32Property(in, PropertyIdentifier(String("pitch_bend_range_up"), 4803), 3);
    requiredTrackProperties(in);
    // Id 0: found by name. An id the class does not have: skipped although the name is known.
    int32Property(in, PropertyIdentifier(String("scratch")), 6);
    stringProperty(in, PropertyIdentifier(String("name"), 9999), "ignored");
    // Read twice: the later value stays.
    int32Property(in, PropertyIdentifier(String("pitch_bend_range_up"), 4803), 4);
    in.add(Token::of(Token::OBJECT_END));

    // ALL_PROPERTIES lifts the filter of the default options, which leave out transient
    // properties.
    SmartPtr<ModelObject> object = TrackClass::getInstance()->readObject(&in, ReadOptions::ALL_PROPERTIES);
    auto* track = static_cast<Track*>(object.get());
    EXPECT_EQ(track->getPitchBendRangeUp(), 4);
    EXPECT_EQ(track->getScratch(), 6);
    // The name keeps the value "Track" because the property carrying "ignored" had the unknown id
    // 9999. A nonzero id that does not match is not retried by name.
    EXPECT_EQ(track->getName(), String("Track"));
    EXPECT_EQ(track->getCode(), String("ab"));
    EXPECT_EQ(track->getLength(), 5);
    EXPECT_EQ(track->getFade(), testmodel::Shade::LIGHT);
    EXPECT_EQ(track->getShade(), testmodel::Shade::DARK);
    // Zero tokens left means the skipped property was consumed up to its end as well, and reading
    // stopped exactly at the end of the root object.
    EXPECT_EQ(in.remaining(), 0u);
}

// Length and fade are present and only code is absent, so the message can name just that one
// property.
TEST_F(ObjectModelTest, AMissingRequiredPropertyFailsTheReadByName) {
    ScriptedObjectInput in;
    in.add(Token::objectBegin(ClassIdentifier(1001)));
    in.property(PropertyIdentifier(String("length"), 4809), &pindra::io::gInt64).add(Token::number(Token::INT64, 5));
    in.add(Token::of(Token::PROPERTY_END));
    int32Property(in, PropertyIdentifier(String("fade"), 4811), 1);
    in.add(Token::of(Token::OBJECT_END));
    // The try block is used because the message is checked, not just the exception type. FAIL is
    // needed after the call: without it a read that wrongly succeeded would pass the test
    // silently.
    try {
        model->readObject(&in);
        FAIL() << "the read succeeded";
    } catch (pindra::core::MissingPropertyException const& e) {
        EXPECT_EQ(e.getMessage(), String("Required property code in class test_model.track not found."));
    }
}

TEST_F(ObjectModelTest, UnknownAndExcludedPropertiesAreSkippedWithTheirNestedObjects) {
    ScriptedObjectInput in;
    in.add(Token::objectBegin(ClassIdentifier(1021)));
    // Transient, so excluded by the default options.
    int32Property(in, PropertyIdentifier(String("managed_object_ID"), 14), 42);
    // An unknown object, and an unknown list of an object, a null and a reference.
    in.property(PropertyIdentifier(String("mystery"), 9998), &pindra::io::gObject);
    labelledNode(in, "skipped");
    in.add(Token::of(Token::PROPERTY_END));
    in.property(PropertyIdentifier(String("mysteries"), 9999), &pindra::io::gObjectList);
    // Every list item starts with its own type token. What follows depends on it: a full object
    // after gObject, nothing after gNullObject, and a number after gObjectReference. The skipping
    // code has to handle all three to find the end of the list.
    in.add(Token::of(Token::LIST_BEGIN)).add(Token::typed(Token::LIST_ITEM_TYPE, &pindra::io::gObject));
    labelledNode(in, "skipped too");
    in.add(Token::typed(Token::LIST_ITEM_TYPE, &pindra::io::gNullObject));
    in.add(Token::typed(Token::LIST_ITEM_TYPE, &pindra::io::gObjectReference))
        .add(Token::number(Token::OBJECT_REFERENCE, 1));
    in.add(Token::of(Token::LIST_END)).add(Token::of(Token::PROPERTY_END));
    stringProperty(in, PropertyIdentifier(String("label"), 4870), "kept");
    in.add(Token::of(Token::OBJECT_END));

    SmartPtr<ModelObject> object = model->readObject(&in);
    EXPECT_EQ(static_cast<NodeBase*>(object.get())->getLabel(), String("kept"));
    // The script held 42 for this property; 0 shows that the value was dropped and not stored.
    EXPECT_EQ(object->getManagedObjectId(), 0);
    EXPECT_EQ(in.remaining(), 0u);
    // The skipped objects were read in full and dropped.
    EXPECT_EQ(startingWith(log, "read"), (std::vector<std::string>{"read skipped", "read skipped too", "read kept"}));
    // Three nodes were created during the read, and only the root, held by the local pointer, is
    // still alive.
    EXPECT_EQ(NodeBase::sLiveCount, 1);
}

TEST_F(ObjectModelTest, AReferenceCycleInsideASkippedObjectIsFreedWithIt) {
    // The ring class belongs to a separate module, which is registered before a script with class
    // 1300 is read.
    testrings::RingModule::registerModule(model.get());
    ScriptedObjectInput in;
    in.add(Token::objectBegin(ClassIdentifier(1300)));
    in.property(PropertyIdentifier(String("mystery"), 9998), &pindra::io::gObject);
    // The skipped ring 2 owns ring 3, which refers back to it.
    in.add(Token::objectBegin(ClassIdentifier(1300)));
    in.property(PropertyIdentifier(String("inner"), 13002), &pindra::io::gObject);
    in.add(Token::objectBegin(ClassIdentifier(1300)));
    in.property(PropertyIdentifier(String("peers"), 13001), &pindra::io::gObjectList);
    in.add(Token::of(Token::LIST_BEGIN))
        .add(Token::typed(Token::LIST_ITEM_TYPE, &pindra::io::gObjectReference))
        .add(Token::number(Token::OBJECT_REFERENCE, 2));
    in.add(Token::of(Token::LIST_END)).add(Token::of(Token::PROPERTY_END));
    // The ends close from the inside out: ring 3 and its inner property here, then ring 2 and the
    // mystery property, then the root.
    in.add(Token::of(Token::OBJECT_END)).add(Token::of(Token::PROPERTY_END));
    in.add(Token::of(Token::OBJECT_END)).add(Token::of(Token::PROPERTY_END));
    in.add(Token::of(Token::OBJECT_END));

    SmartPtr<ModelObject> object = model->readObject(&in);
    EXPECT_EQ(static_cast<testrings::Ring*>(object.get())->getInner(), nullptr);
    EXPECT_EQ(in.remaining(), 0u);
    // Rings 2 and 3 hold each other, so dropping the skipped object alone might not free them. A
    // count of 3 here would mean the cycle had survived; 1 is the root.
    EXPECT_EQ(testrings::Ring::sLiveCount, 1);
}

TEST_F(ObjectModelTest, AnObjectTakenByASkippedOwnerKeepsNoParentFromIt) {
    testrings::RingModule::registerModule(model.get());
    ScriptedObjectInput in;
    in.add(Token::objectBegin(ClassIdentifier(1300)));
    // Read twice: ring 2 is replaced by ring 3 and belongs to nobody.
    for (int i = 0; i < 2; ++i) {
        in.property(PropertyIdentifier(String("inner"), 13002), &pindra::io::gObject);
        in.add(Token::objectBegin(ClassIdentifier(1300))).add(Token::of(Token::OBJECT_END));
        in.add(Token::of(Token::PROPERTY_END));
    }
    // The skipped ring 4 takes ring 2 as its own.
    in.property(PropertyIdentifier(String("mystery"), 9998), &pindra::io::gObject);
    in.add(Token::objectBegin(ClassIdentifier(1300)));
    in.property(PropertyIdentifier(String("inner"), 13002), &pindra::io::gObjectReference)
        .add(Token::number(Token::OBJECT_REFERENCE, 2))
        .add(Token::of(Token::PROPERTY_END));
    in.add(Token::of(Token::OBJECT_END)).add(Token::of(Token::PROPERTY_END));
    // And the root keeps it.
    in.property(PropertyIdentifier(String("peers"), 13001), &pindra::io::gObjectList);
    in.add(Token::of(Token::LIST_BEGIN))
        .add(Token::typed(Token::LIST_ITEM_TYPE, &pindra::io::gObjectReference))
        .add(Token::number(Token::OBJECT_REFERENCE, 2));
    in.add(Token::of(Token::LIST_END)).add(Token::of(Token::PROPERTY_END));
    in.add(Token::of(Token::OBJECT_END));

    SmartPtr<ModelObject> object = model->readObject(&in);
    auto* root = static_cast<testrings::Ring*>(object.get());
    // An assertion that stops the test, since the next line reads the peer at index 0.
    ASSERT_EQ(root->getPeerCount(), 1u);
    ModelObject* peer = root->getPeerAt(0);
    // The peer is ring 2, and the inner ring is ring 3, which replaced it on the second pass of
    // the loop.
    EXPECT_NE(peer, root->getInner());
    // The skipped owner is gone: a parent relationship inside it would dangle.
    EXPECT_EQ(peer->getParentRelationship(), nullptr);
    EXPECT_EQ(peer->getParent(), nullptr);
    // The root, ring 3 as its inner ring and ring 2 as its peer are alive. Ring 4, the skipped
    // owner, is not counted any more.
    EXPECT_EQ(testrings::Ring::sLiveCount, 3);
}

// The skipped node still uses up number 2, so the later reference to 2 does not slide on to
// another object but fails, with the number, the relationship and the class in the message.
TEST_F(ObjectModelTest, AnObjectThatWasSkippedCannotBeReferencedLater) {
    ScriptedObjectInput in;
    in.add(Token::objectBegin(ClassIdentifier(1021)));
    in.property(PropertyIdentifier(String("mystery"), 9998), &pindra::io::gObject);
    labelledNode(in, "skipped");
    in.add(Token::of(Token::PROPERTY_END));
    in.property(PropertyIdentifier(String("link"), 4874), &pindra::io::gObjectReference)
        .add(Token::number(Token::OBJECT_REFERENCE, 2))
        .add(Token::of(Token::PROPERTY_END));
    in.add(Token::of(Token::OBJECT_END));
    try {
        model->readObject(&in);
        FAIL() << "the reference was accepted";
    } catch (pindra::core::BadObjectReferenceException const& e) {
        EXPECT_EQ(e.getMessage(), String("Bad object reference 2 for relationship link in class test_objects.node."));
    }
    // Checked after the exception has left readObject: the half-read root and the skipped node
    // must both be gone, although no caller ever received a pointer to them.
    EXPECT_EQ(NodeBase::sLiveCount, 0);
}

// Class 1003 is abstract. Sitting in an unknown property does not spare it, because skipped
// objects of known classes are created and read in full, which an abstract class does not allow.
TEST_F(ObjectModelTest, AnAbstractClassIsRefusedAlsoWhereItWouldBeSkipped) {
    ScriptedObjectInput in;
    in.add(Token::objectBegin(ClassIdentifier(1021)));
    in.property(PropertyIdentifier(String("mystery"), 9998), &pindra::io::gObject);
    in.add(Token::objectBegin(ClassIdentifier(1003))).add(Token::of(Token::OBJECT_END));
    in.add(Token::of(Token::PROPERTY_END)).add(Token::of(Token::OBJECT_END));
    EXPECT_THROW(model->readObject(&in), pindra::core::CannotReadAbstractObjectException);
}

namespace {

// One row of the header test. The expected class is given as a function, so it is looked up only
// when the row runs. An empty failure text means that the header must be accepted.
struct HeaderCase {
    char const* what;
    pindra::core::ClassDefinition* (*expected)();
    ClassIdentifier header;
    char const* failure;
};

pindra::core::ClassDefinition* track() {
    return TrackClass::getInstance();
}

// Reaches the root class through the model of the track class, so it can only be called while that
// class belongs to a model.
pindra::core::ClassDefinition* object() {
    return TrackClass::getInstance()->getModel()->getCoreModuleDefinition()->getObjectClassDefinition();
}

} // namespace

TEST_F(ObjectModelTest, TheHeaderMustNameTheExpectedClassOrASubclassThatIsConcrete) {
    std::vector<HeaderCase> const cases = {
        {"the class itself", track, ClassIdentifier(1001), ""},
        {"a subclass", track, ClassIdentifier(1002), ""},
        {"a subclass of another module", track, ClassIdentifier(1010), ""},
        {"by name", track, ClassIdentifier(String("test_model.audio_track")), ""},
        {"a sibling", track, ClassIdentifier(1004),
         "Expected an object of type test_model.track but found an object of type test_model.clip."},
        {"anything through the root class", object, ClassIdentifier(1004), ""},
        {"an abstract class", object, ClassIdentifier(1003), "Cannot read an object of abstract type test_model.group."},
        {"an unknown id", object, ClassIdentifier(4242), "Unknown class id: 4242"},
        {"an unknown name", object, ClassIdentifier(String("test_model.nothing")),
         "Unknown class name: test_model.nothing"},
    };
    for (HeaderCase const& c : cases) {
        ScriptedObjectInput in;
        in.add(Token::objectBegin(c.header));
        // Stays empty when nothing is thrown, so one comparison after the try covers both
        // outcomes. For class 1004 against track it receives the message about test_model.clip;
        // against the root class it stays empty.
        std::string failure;
        try {
            pindra::core::ClassDefinition* found = c.expected()->readObjectHeader(&in);
            // The input must report the class named in the header, not the expected one: for the
            // subclass row that is 1002, although 1001 was asked for.
            EXPECT_EQ(in.getCurrentClassIdentifier().getClassID(), c.header.getClassID()) << c.what;
            EXPECT_TRUE(found->inherits(c.expected())) << c.what;
        } catch (pindra::io::SerializationException const& e) {
            failure = e.getMessage().getStdString();
        }
        EXPECT_EQ(failure, c.failure) << c.what;
    }
}

namespace {

// A model whose lookup reports a missing class with null, so that readers skip such objects by
// their structure.
class LenientModel : public pindra::core::Model {
public:
    // Only id 5555 gets null; other identifiers take the normal lookup with its exceptions. The
    // using declaration below keeps the base overloads visible, which this override would
    // otherwise hide.
    pindra::core::ClassDefinition* getClassDefinition(ClassIdentifier const& identifier) const override {
        if (identifier.getClassID() == 5555)
            return nullptr;
        return Model::getClassDefinition(identifier);
    }
    using Model::getClassDefinition;
};

} // namespace

TEST_F(ObjectModelTest, AnObjectOfAClassTheModelDoesNotHaveIsSkippedByItsStructure) {
    // Releases the fixture's model first. With the assignment below alone, the new model would be
    // constructed while the old one was still held.
    model = nullptr;
    model = new LenientModel;
    testmodel::TestObjectsModule::registerModule(model.get());

    ScriptedObjectInput in;
    in.add(Token::objectBegin(ClassIdentifier(1021)));
    in.property(PropertyIdentifier(String("mystery"), 9998), &pindra::io::gObject);
    in.add(Token::objectBegin(ClassIdentifier(5555)));
    int32Property(in, PropertyIdentifier(String("anything"), 1), 7);
    in.property(PropertyIdentifier(String("inner"), 2), &pindra::io::gObject);
    labelledNode(in, "inside");
    in.add(Token::of(Token::PROPERTY_END)).add(Token::of(Token::OBJECT_END));
    in.add(Token::of(Token::PROPERTY_END));
    // The skipped object kept its number 2, the node inside it is 3.
    in.property(PropertyIdentifier(String("link"), 4874), &pindra::io::gObjectReference)
        .add(Token::number(Token::OBJECT_REFERENCE, 2))
        .add(Token::of(Token::PROPERTY_END));
    in.add(Token::of(Token::OBJECT_END));
    EXPECT_THROW(model->readObject(&in), pindra::core::BadObjectReferenceException);
    // The two tokens left are the ends of the link property and of the root. This places the
    // failure at the reference itself and shows that the object of class 5555 was passed over
    // without an error.
    EXPECT_EQ(in.remaining(), 2u);
}
