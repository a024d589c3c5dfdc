// A whole document tree as the application sends it: every member travels, transient ones included when
// all properties are read, and a tree without a required member is refused by name.
#include "base/core/Exception.h"
#include "model-gen/mavro_core/LoggedInUserBase.h"
#include "model-gen/mavro_core/LoggedInUserClass.h"
#include "model-gen/mavro_core/MavroDocumentClass.h"
#include "src/main/model-cpp/routing/OmniNoteSource.h"
#include "model-gen/test/ModelTestSupport.h"
#include "pindra/core/MissingPropertyException.h"
#include "pindra/core/OneToOneRelationshipDefinition.h"
#include "pindra/core/PropertyDefinition.h"
#include "pindra/core/ReadOptions.h"
#include "pindra/core/WriteOptions.h"
#include "pindra/json_io/JSONStreamingObjectInput.h"
#include "src/main/model-cpp/document/MavroDocument.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using base::core::SmartPtr;
using base::core::String;
using mvr::core::MavroDocument;
using mvr::core::MavroDocumentClass;
using pindra::core::ClassDefinition;
using pindra::core::ModelObject;

// The class itself when it is concrete, else its first concrete subclass (null without one).
ClassDefinition* concreteClassOf(ClassDefinition* definition) {
    // Works by recursion: a concrete class answers itself at once, and an abstract one hands the
    // question to its subclasses.
    if (!definition->isAbstract())
        return definition;
    // Depth first, in the order of getSubClasses(): an abstract subclass is searched to its bottom
    // before its next sibling is tried.
    for (ClassDefinition* sub : definition->getSubClasses()) {
        if (ClassDefinition* concrete = concreteClassOf(sub))
            return concrete;
    }
    return nullptr;
}

// An object with every property at its default and every required one-to-one target present (of a
// concrete subclass where the target class is abstract), built the same way below it.
SmartPtr<ModelObject> filled(ClassDefinition* definition, int depth = 0) {
    SmartPtr<ModelObject> object(definition->allocate());
    object->afterAllocation();
    for (pindra::core::PropertyDefinition* property : definition->getPropertyDefinitions()) {
        // The default goes in before the relationship is looked at, so an optional one, or a
        // required one without a concrete target, is left at that default.
        property->initWithDefaultInitialValue(object.get());
        auto* single = dynamic_cast<pindra::core::OneToOneRelationshipDefinition*>(property);
        // The depth limit ends the recursion when required relationships lead back to a class
        // above. The root has depth 0, so objects down to depth 6 are built, and those at depth 6
        // get no targets. A property that is no one-to-one relationship makes `single` null and
        // ends here too.
        ClassDefinition* target = single && single->isRequired() && depth < 6 ? concreteClassOf(single->getToClass())
                                                                              : nullptr;
        // The child is complete, with its own targets, before it is attached. The temporary
        // pointer holds it until initValue() has returned.
        if (target != nullptr)
            single->initValue(object.get(), filled(target, depth + 1).get());
    }
    return object;
}

std::vector<unsigned char> bytesOf(ModelObject const* object, pindra::core::WriteOptions* options) {
    std::vector<unsigned char> bytes;
    object->asByteArray(bytes, options);
    return bytes;
}

TEST(DocumentTreeTest, WithAllPropertiesTheTransientMembersArriveWithTheTree) {
    // The model comes first: the class definitions used below belong to it, and it does the
    // reading further down.
    pindra::core::Model* model = modeltest::registeredModel();
    SmartPtr<ModelObject> root = filled(MavroDocumentClass::getInstance());
    // A plain pointer into the object that `root` holds, so `root` has to stay in scope for the
    // whole test.
    auto* document = dynamic_cast<MavroDocument*>(root.get());
    ASSERT_NE(document, nullptr);
    auto* d = MavroDocumentClass::getInstance();
    // The values differ from what a member that did not travel would show, such as false and 0 in
    // the second half of the test, so a lost member cannot pass for one that arrived.
    d->getSoloAsCueAttributeDefinition()->initValue(document, true);
    d->getTotalProcessingDelayAttributeDefinition()->initValue(document, 256);
    d->getProjectDirPathAttributeDefinition()->initValue(document, String("/home/u/song"));
    d->getIsAssigningPresetAttributeDefinition()->initValue(document, true);
    d->getEngineSharedMemoryNameAttributeDefinition()->initValue(document, String("meters-1"));
    d->getElastiqueProTrackCountAttributeDefinition()->initValue(document, 3);
    SmartPtr<ModelObject> user = filled(mvr::core::LoggedInUserClass::getInstance());
    // The cast is unchecked and relies on LoggedInUserClass having allocated the object.
    document->doAddLoggedInUser(static_cast<mvr::core::LoggedInUserBase*>(user.get()), 0);
    // Nobody set this source by hand: filled() has to have supplied it. Checked here, its absence
    // shows as a fault of the setup and not of the reading.
    ASSERT_NE(document->getMIDIOMNISource(), nullptr);

    std::vector<unsigned char> const bytes = bytesOf(document, pindra::core::WriteOptions::ALL_PROPERTIES);
    // Has to stop the test and not just report, since the next check forms begin() + 4.
    ASSERT_GE(bytes.size(), 4u);
    // The tree opens with the class id as four bytes, most significant first: 0x2E is 46, the
    // number that the JSON test below writes in mavro_document(46).
    EXPECT_EQ(std::vector<unsigned char>(bytes.begin(), bytes.begin() + 4),
              (std::vector<unsigned char>{0x00, 0x00, 0x00, 0x2E}));
    SmartPtr<ModelObject> read = model->readObject(bytes, pindra::core::ReadOptions::ALL_PROPERTIES);
    auto* copy = dynamic_cast<MavroDocument*>(read.get());
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(copy->getSoloAsCue());
    EXPECT_EQ(copy->getTotalProcessingDelay(), 256);
    EXPECT_EQ(copy->getProjectDirPath(), String("/home/u/song"));
    EXPECT_TRUE(copy->getIsAssigningPreset());
    EXPECT_EQ(copy->getEngineSharedMemoryName(), String("meters-1"));
    EXPECT_EQ(copy->getElastiqueProTrackCount(), 3);
    EXPECT_EQ(copy->getLoggedInUserCount(), 1u);
    ASSERT_NE(copy->getMIDIOMNISource(), nullptr);
    // Presence is not enough: the child that was read must also point back to the relationship of
    // this copy.
    EXPECT_EQ(copy->getMIDIOMNISource()->getParentRelationship(), copy->getMIDIOMNISourceRelationship());
    EXPECT_NE(copy->getMediaManager(), nullptr);
    EXPECT_NE(copy->getDocumentState(), nullptr);
    // Writing the copy again has to give the same bytes, which also covers the members that are
    // not looked at one by one above.
    EXPECT_EQ(bytesOf(copy, pindra::core::WriteOptions::ALL_PROPERTIES), bytes);

    // Without the transient members they are left out and take their defaults.
    SmartPtr<ModelObject> plain = model->readObject(bytesOf(document, pindra::core::WriteOptions::DEFAULT),
                                                    pindra::core::ReadOptions::NON_TRANSIENT_PROPERTIES);
    auto* plainCopy = dynamic_cast<MavroDocument*>(plain.get());
    ASSERT_NE(plainCopy, nullptr);
    EXPECT_FALSE(plainCopy->getSoloAsCue());
    EXPECT_EQ(plainCopy->getTotalProcessingDelay(), 0);
    // The source was present in the document that was written, so null here means that it was left
    // out.
    EXPECT_EQ(plainCopy->getMIDIOMNISource(), nullptr);
    EXPECT_EQ(plainCopy->getLoggedInUserCount(), 0u);
    // In contrast to the members above, the name keeps its value in this mode too, so it is not
    // among those left out.
    EXPECT_EQ(plainCopy->getEngineSharedMemoryName(), String("meters-1"));
    EXPECT_NE(plainCopy->getMetronome(), nullptr);
}

TEST(DocumentTreeTest, ADocumentWithoutARequiredRelationshipIsRefusedByName) {
    // Called for its effect alone; the test goes through the class definition and not through the
    // model.
    modeltest::registeredModel();
    SmartPtr<pindra::json_io::JSONStreamingObjectInput> input(pindra::json_io::JSONStreamingObjectInput::create(
        String("{ class : \"mavro_core.mavro_document(46)\", data : { post_fader_cue : true } }")));
    try {
        // FAIL() is reached just when the read returns normally. An exception of another type is
        // not caught here and fails the test through the framework.
        MavroDocumentClass::getInstance()->readObject(input.get(), pindra::core::ReadOptions::ALL_PROPERTIES);
        FAIL() << "a document without its transport was read";
    } catch (pindra::core::MissingPropertyException const& e) {
        // The full text is compared, so both the missing property and its class have to be named,
        // and transport has to be the one that is reported.
        EXPECT_EQ(modeltest::text(e.getMessage()),
                  "Required property transport in class mavro_core.mavro_document not found.");
    }
}

} // namespace
