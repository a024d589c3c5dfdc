/*
 * Checks which properties are chosen for writing and reading, and how objects are numbered so that
 * a later mention of one can be a reference. Small option classes take the two ends of an external
 * reference: a WriteOptions puts a string key in place of an object, and ClipResolver turns the
 * key back into an object when the bytes are decoded. WriteInfo and ReadInfo are also driven by
 * hand to show their numbering and clean-up. The remaining tests break a write or a read on
 * purpose and look at the state or the exception that is left.
 */
#include "base/core/OutputStream.h"
#include "pindra/core/BadObjectReferenceException.h"
#include "pindra/core/CannotReadAbstractObjectException.h"
#include "pindra/core/CompactBinaryObjectOutput.h"
#include "pindra/core/InvalidExternalReferenceException.h"
#include "pindra/core/MissingPropertyException.h"
#include "pindra/core/PropertyDefinitionFilters.h"
#include "pindra/core/PropertyFilters.h"
#include "pindra/core/ReadInfo.h"
#include "pindra/core/UnexpectedObjectTypeException.h"
#include "pindra/core/WriteInfo.h"
#include "pindra/test/TestObjectsFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using base::core::SmartPtr;
using base::core::String;
using pindra::core::ModelObject;
using pindra::core::PropertyDefinition;
using pindra::core::PropertyFilter;
using pindra::core::PropertyFilters;
using pindra::core::ReadInfo;
using pindra::core::ReadOptions;
using pindra::core::WriteInfo;
using pindra::core::WriteOptions;
using testmodel::Node;
using testmodel::NodeBase;
using testmodel::NodeClass;
using testmodel::TrackClass;

namespace {

// The expected answers of three filters for one property, from the widest to the narrowest. In the
// table below a property that passes one filter also passes the wider ones before it.
struct FilterCase {
    char const* property;
    bool all;
    bool nonTransient;
    bool notAtDefault;
};

// Keys clips by their gain, and finds them again through the same map.
class ClipKeys : public WriteOptions {
public:
    ClipKeys() : WriteOptions(PropertyFilters::NON_TRANSIENT_PROPERTIES, String("clip keys")) {}
    // Decides by class and compares the definition by address, so an object whose own definition
    // is another one, even one derived from the clip class, is written in full.
    bool isObjectExternal(ModelObject* object, ModelObject*) const override {
        return object->getDefinition() == testmodel::ClipClass::getInstance();
    }
    // The key does not depend on the object, so it suits a tree with a single clip. The options
    // only ask for it after isObjectExternal has said true.
    String getExternalReference(ModelObject*, ModelObject*) const override { return String("clip-1"); }
};

// Writes one node as the key "outside" instead of in full.
class OutsideNodeKey : public WriteOptions {
public:
    explicit OutsideNodeKey(ModelObject* outside)
        : WriteOptions(PropertyFilters::NON_TRANSIENT_PROPERTIES, String("outside node")), mOutside(outside) {}
    // Decides by identity: another node with the same label is still written in full.
    bool isObjectExternal(ModelObject* object, ModelObject*) const override { return object == mOutside; }
    String getExternalReference(ModelObject*, ModelObject*) const override { return String("outside"); }

private:
    // A plain pointer that keeps nothing alive. The node must outlive the write.
    ModelObject* mOutside;
};

// Answers any key for any relationship with the one object given to it, which may be null to play
// a key that nobody knows. The object need not be a clip, as the tests that hand in a node show.
class ClipResolver : public ReadOptions {
public:
    explicit ClipResolver(ModelObject* answer)
        : ReadOptions(pindra::core::PropertyDefinitionFilters::NON_TRANSIENT_PROPERTIES), mAnswer(answer) {}
    ModelObject* resolveExternalObjectReference(pindra::core::RelationshipDefinition*, String key) const override {
        keys.push_back(key.getStdString());
        return mAnswer;
    }
    // Holds the keys in the order they were asked for. It is mutable because the resolving method
    // is const.
    mutable std::vector<std::string> keys;

private:
    ModelObject* mAnswer;
};

// Gives up after a number of object headers, as a connection that breaks off.
class FailingOutput : public pindra::core::CompactBinaryObjectOutput {
public:
    FailingOutput(base::core::OutputStream* stream, int headers)
        : CompactBinaryObjectOutput(stream), mHeadersLeft(headers) {}
    void writeObjectBegin(uint32_t classID, String const& className) override {
        // The count is tested before it is lowered. With 2 headers the first two calls see 2 and 1
        // and pass, and the third sees 0 and throws before its header is written. The count is
        // then -1, so a further header would pass again.
        if (mHeadersLeft-- == 0)
            throw base::core::IOException(String("Connection lost"));
        CompactBinaryObjectOutput::writeObjectBegin(classID, className);
    }

private:
    int mHeadersLeft;
};

} // namespace

TEST_F(ObjectModelTest, PropertyFiltersChooseByTransienceAndDefaults) {
    SmartPtr<ModelObject> track(TrackClass::getInstance()->allocate());
    // Each property is first given its default initial value, so that the last filter has a known
    // state to compare with.
    for (PropertyDefinition* property : TrackClass::getInstance()->getPropertyDefinitions())
        property->initWithDefaultInitialValue(track.get());
    // Moves volume away from its default. Without this it would be left out by the last filter, as
    // pitch_bend_range_up is.
    TrackClass::getInstance()->getVolumeAttributeDefinition()->initValue(track.get(), 1.5);
    // The first two rows are transient and pass only the widest filter. pitch_bend_range_up is not
    // transient but still has its default. code passes the last filter although the test never
    // sets it: it is a required property, and a read that does not find it fails, so it cannot be
    // left out of the output.
    std::vector<FilterCase> const cases = {
        {"managed_object_ID", true, false, false},
        {"scratch", true, false, false},
        {"pitch_bend_range_up", true, true, false},
        {"volume", true, true, true},
        {"code", true, true, true},
    };
    for (FilterCase const& c : cases) {
        PropertyDefinition* property = TrackClass::getInstance()->getPropertyDefinition(String(c.property));
        EXPECT_EQ(PropertyFilters::ALL_PROPERTIES(track.get(), property), c.all) << c.property;
        EXPECT_EQ(PropertyFilters::NON_TRANSIENT_PROPERTIES(track.get(), property), c.nonTransient) << c.property;
        EXPECT_EQ(PropertyFilters::NON_TRANSIENT_PROPERTIES_NOT_AT_DEFAULT_VALUE(track.get(), property), c.notAtDefault)
            << c.property;
        // The options must give the same answer as the filter they are built on, here asked with
        // the object and the definition.
        EXPECT_EQ(WriteOptions::NO_DEFAULT_VALUES->shouldWriteProperty(track.get(), property), c.notAtDefault)
            << c.property;
        // The other form of the question takes a property holder, which already knows its object.
        SmartPtr<pindra::core::Property> holder = track->getProperty(String(c.property));
        EXPECT_EQ(WriteOptions::DEFAULT->shouldWriteProperty(holder.get()), c.nonTransient) << c.property;
        // Reading is decided from the definition alone. It can therefore depend on transience, but
        // not on whether the object's value is at its default.
        EXPECT_EQ(ReadOptions::NON_TRANSIENT_PROPERTIES->shouldReadProperty(property), c.nonTransient) << c.property;
        EXPECT_TRUE(ReadOptions::ALL_PROPERTIES->shouldReadProperty(property)) << c.property;
    }
    EXPECT_EQ(WriteOptions::DEFAULT->getPropertyFilter(), PropertyFilters::NON_TRANSIENT_PROPERTIES);
    EXPECT_EQ(ReadOptions::NON_TRANSIENT_PROPERTIES->getPropertyDefinitionFilter(),
              pindra::core::PropertyDefinitionFilters::NON_TRANSIENT_PROPERTIES);
    EXPECT_EQ(WriteOptions::ALL_PROPERTIES->getDisplayName(), String());
}

TEST_F(ObjectModelTest, WriteIndicesStartAtOneAndAreResetAfterTheWrite) {
    SmartPtr<Node> a = makeNode("a");
    SmartPtr<Node> b = makeNode("b");
    SmartPtr<WriteInfo> info(new WriteInfo(a.get()));
    EXPECT_EQ(info->getRootObject(), a.get());
    // -1 stands for an object whose writing has not started. Real numbers begin at 1.
    EXPECT_EQ(info->getObjectId(a.get()), -1);
    info->startedWritingObject(a.get());
    info->startedWritingObject(b.get());
    // The number follows the order of the starts: a is 1 and b is 2. It can be read from the info
    // or from the object, since the object itself carries it.
    EXPECT_EQ(info->getObjectId(a.get()), 1);
    EXPECT_EQ(b->getWriteInfoId(), 2);
    // Because the number sits on the object, it outlives the output unless it is reset. A number
    // left behind would make a later write take the object for one it had already written.
    info->finishedWritingObjects();
    EXPECT_EQ(a->getWriteInfoId(), -1);
    EXPECT_EQ(b->getWriteInfoId(), -1);
}

TEST_F(ObjectModelTest, AFailedWriteLeavesNoWriteIndexBehind) {
    SmartPtr<Node> root = makeNode("root");
    SmartPtr<Node> a = makeNode("a");
    SmartPtr<Node> b = makeNode("b");
    root->addChild(a.get(), 0);
    root->addChild(b.get(), 1);
    // The link points from the second child to the first, so a complete output has to contain a
    // reference to an object already written.
    b->setLink(a.get());
    std::vector<unsigned char> bytes;
    SmartPtr<base::core::VectorOutputStream> stream(new base::core::VectorOutputStream(&bytes));
    // Two headers are enough for root and a. The header of b then fails, when both of the others
    // already carry a number.
    SmartPtr<FailingOutput> output(new FailingOutput(stream.get(), 2));
    EXPECT_THROW(root->write(output.get()), base::core::IOException);
    EXPECT_EQ(root->getWriteInfoId(), -1);
    EXPECT_EQ(a->getWriteInfoId(), -1);
    // So the next write gives the whole tree again, not references to what the broken one wrote.
    SmartPtr<ModelObject> read = decode(encode(root.get()));
    // In the new tree the link leads to the new first child, which shows that the child was
    // written in full and the link as a reference to it.
    EXPECT_EQ(static_cast<NodeBase*>(read.get())->getChildAt(1)->getLink(),
              static_cast<NodeBase*>(read.get())->getChildAt(0));
}

TEST_F(ObjectModelTest, ReadInfoNumbersTheObjectsBegunFromOne) {
    SmartPtr<ReadInfo> info(new ReadInfo);
    SmartPtr<Node> root = makeNode("root");
    SmartPtr<Node> inner = makeNode("inner");
    EXPECT_EQ(info->getObjectWithId(1), nullptr);
    info->startedReadingObject(root.get(), NodeClass::getInstance());
    // A skipped object uses up a number too. root is 1, the skipped one 2 and inner 3, so
    // references that the writer counted still find their objects.
    info->startedSkippingObject();
    info->startedReadingObject(inner.get(), NodeClass::getInstance());
    // Numbers below 1, numbers past the last object and the number of a skipped object all give
    // null, so the caller has to test the result before using it.
    EXPECT_EQ(info->getObjectWithId(0), nullptr);
    EXPECT_EQ(info->getObjectWithId(-5), nullptr);
    EXPECT_EQ(info->getObjectWithId(1), root.get());
    EXPECT_EQ(info->getObjectWithId(2), nullptr);
    EXPECT_EQ(info->getObjectWithId(3), inner.get());
    EXPECT_EQ(info->getObjectWithId(4), nullptr);
    EXPECT_TRUE(info->isBeingRead(root.get()));
    // The list belongs to the innermost object being read. Nothing of inner has been reported as
    // read yet, so it holds as many entries as the class has properties.
    EXPECT_EQ(info->getPropertiesNotReadAtThisStackLevelList().size(),
              NodeClass::getInstance()->getPropertyDefinitions().size());

    // The inner level: the properties not read get their defaults.
    PropertyDefinition* label = NodeClass::getInstance()->getLabelAttributeDefinition();
    // Only label is reported as read. notifies is set to true without being reported, so that
    // finishing inner has something to put back to its default.
    info->propertyOfObjectWasRead(label);
    NodeClass::getInstance()->getNotifiesAttributeDefinition()->initValue(inner.get(), true);
    info->finishedReadingObject(inner.get(), ReadOptions::NON_TRANSIENT_PROPERTIES);
    EXPECT_FALSE(inner->isNotifies());
    EXPECT_EQ(inner->getLabel(), String("inner"));
    // Finishing closes the inner level only, and root stays open. Levels are closed from the
    // inside out.
    EXPECT_FALSE(info->isBeingRead(inner.get()));
    EXPECT_TRUE(info->isBeingRead(root.get()));
}

TEST_F(ObjectModelTest, ARequiredPropertyThatTheInputLacksIsReportedByName) {
    SmartPtr<ModelObject> track(TrackClass::getInstance()->allocate());
    SmartPtr<ReadInfo> info(new ReadInfo);
    info->startedReadingObject(track.get(), TrackClass::getInstance());
    // Reports the properties of the track as read except code and the transient managed_object_ID
    // and scratch. The exception names code alone, because these options do not expect transient
    // properties in the input.
    for (char const* name : {"pitch_bend_range_up", "name", "arm", "volume", "pan", "length", "shade", "fade"})
        info->propertyOfObjectWasRead(TrackClass::getInstance()->getPropertyDefinition(String(name)));
    try {
        info->finishedReadingObject(track.get(), ReadOptions::NON_TRANSIENT_PROPERTIES);
        // Reached only if finishing did not throw. Without it the test would pass with no
        // exception at all.
        FAIL() << "nothing was missing";
    } catch (pindra::core::MissingPropertyException const& e) {
        EXPECT_EQ(e.getMessage(), String("Required property code in class test_model.track not found."));
        EXPECT_EQ(e.getMissingProperties(), TrackClass::getInstance()->getCodeAttributeDefinition());
    }
}

TEST_F(ObjectModelTest, ObjectsOutsideTheTreeTravelAsKeysThatTheReaderResolves) {
    SmartPtr<Node> node = makeNode("n");
    SmartPtr<ModelObject> clip = testmodel::ClipClass::getInstance()->newInstance();
    NodeClass::getInstance()->getFavouriteRelationshipDefinition()->initValue(node.get(), clip.get());
    SmartPtr<ClipKeys> keys(new ClipKeys);
    std::vector<unsigned char> bytes = encode(node.get(), keys.get());
    // The key is the last thing in the output, so looking at the tail keeps the test independent
    // of how the node's other properties are encoded.
    std::vector<unsigned char> tail(bytes.end() - 14, bytes.end());
    EXPECT_EQ(hex(tail), "00 00 00 02 00 00 00 06 63 6C 69 70 2D 31");

    SmartPtr<ClipResolver> resolver(new ClipResolver(clip.get()));
    SmartPtr<ModelObject> read = decode(bytes, resolver.get());
    // The same address, not an equal clip: the reader takes the resolver's object and makes none
    // of its own.
    EXPECT_EQ(static_cast<NodeBase*>(read.get())->getFavourite(), clip.get());
    EXPECT_EQ(resolver->keys, (std::vector<std::string>{"clip-1"}));

    // The resolver answers with a node where a clip belongs. The class is checked after resolving,
    // so a wrong answer ends the read instead of landing in the relationship.
    SmartPtr<ClipResolver> wrongClass(new ClipResolver(node.get()));
    EXPECT_EQ(readFailure(bytes, wrongClass.get()),
              "Expected an object of type test_model.clip but found an object of type test_objects.node.");
    SmartPtr<ClipResolver> nothing(new ClipResolver(nullptr));
    EXPECT_EQ(readFailure(bytes, nothing.get()),
              "Invalid external reference clip-1 for relationship favourite in class test_objects.node.");
    // With no options passed there is nobody to resolve the key, and the error is the same as for
    // a resolver that answers null.
    EXPECT_EQ(readFailure(bytes),
              "Invalid external reference clip-1 for relationship favourite in class test_objects.node.");

    // The two overrides belong together. Options that call an object external without supplying a
    // key end the process, which EXPECT_DEATH observes in a child process.
    SmartPtr<WriteOptions> plain(new WriteOptions(PropertyFilters::NON_TRANSIENT_PROPERTIES, String("plain")));
    EXPECT_DEATH(plain->getExternalReference(clip.get(), node.get()),
                 "Illegal state: getExternalReference needs to be overridden if isObjectExternal returns true");
}

// Nothing the read made notifies its descendants, but the external node it took into a strong
// relationship does: after the read, that node's own descendants hear that they were added to it.
TEST_F(ObjectModelTest, AnExternalObjectTakenIntoTheTreeStillTellsItsDescendantsAfterTheRead) {
    SmartPtr<Node> root = makeNode("root");
    SmartPtr<Node> outside = makeNode("outside", true);
    SmartPtr<Node> leaf = makeNode("leaf");
    outside->addChild(leaf.get(), 0);
    root->addChild(outside.get(), 0);
    SmartPtr<OutsideNodeKey> key(new OutsideNodeKey(outside.get()));
    std::vector<unsigned char> bytes = encode(root.get(), key.get());
    // Taken out of the old tree, but not as deleted, so that the root made by the read can become
    // its parent.
    root->removeChild(outside.get(), false);
    // Drops what building the tree has logged, so that only the read is looked at.
    log.clear();

    SmartPtr<ClipResolver> resolver(new ClipResolver(outside.get()));
    SmartPtr<ModelObject> read = decode(bytes, resolver.get());
    EXPECT_EQ(static_cast<NodeBase*>(read.get())->getChildAt(0), outside.get());
    // One entry is expected. Adding outside to the new root must not show up here, since that root
    // was made by the read.
    EXPECT_EQ(startingWith(log, "added"), std::vector<std::string>{"added leaf to outside"});
}

TEST_F(ObjectModelTest, TheReadingErrorsCarryWhatTheyFoundAndCloneItAll) {
    pindra::core::RelationshipDefinition* link = NodeClass::getInstance()->getLinkRelationshipDefinition();
    pindra::core::BadObjectReferenceException bad(link, 9);
    EXPECT_EQ(bad.getMessage(), String("Bad object reference 9 for relationship link in class test_objects.node."));
    SmartPtr<base::core::Exception> badCopy(bad.clone());
    // clone returns the base type. The cast is valid only if the copy has the full class of the
    // original, which the getters then confirm field by field.
    auto* copy = static_cast<pindra::core::BadObjectReferenceException*>(badCopy.get());
    EXPECT_EQ(copy->getObjectId(), 9);
    EXPECT_EQ(copy->getPropertyDefinition(), link);
    EXPECT_EQ(copy->getMessage(), bad.getMessage());

    pindra::core::CannotReadAbstractObjectException abstract(testmodel::GroupClass::getInstance());
    SmartPtr<base::core::Exception> abstractCopy(abstract.clone());
    EXPECT_EQ(static_cast<pindra::core::CannotReadAbstractObjectException*>(abstractCopy.get())->getClassDefinition(),
              testmodel::GroupClass::getInstance());

    pindra::core::InvalidExternalReferenceException external(link, String("k"));
    SmartPtr<base::core::Exception> externalCopy(external.clone());
    EXPECT_EQ(static_cast<pindra::core::InvalidExternalReferenceException*>(externalCopy.get())->getKey(), String("k"));

    // The expected class comes first and the class that was found second. Both are kept as class
    // definitions, so they can be compared by address.
    pindra::core::UnexpectedObjectTypeException unexpected(NodeClass::getInstance(), TrackClass::getInstance());
    EXPECT_EQ(unexpected.getExpectedClass(), NodeClass::getInstance());
    EXPECT_EQ(unexpected.getActualClassName(), TrackClass::getInstance());
}
