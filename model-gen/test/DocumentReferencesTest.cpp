// File, document-object and sample references and the media manager: the class tree, the member order
// on the wire, the compact-binary bytes of a sample reference, required members, the lists and the
// changes in both directions.
#include "base/core/BoxedValues.h"
#include "base/core/Value.h"
#include "model-gen/mavro_core/BooleanPerDisplayPortClass.h"
#include "model-gen/mavro_core/ContainerFileReferenceBase.h"
#include "model-gen/mavro_core/ContainerFileReferenceClass.h"
#include "model-gen/mavro_core/DeviceItemReferenceBase.h"
#include "model-gen/mavro_core/DeviceItemReferenceClass.h"
#include "model-gen/mavro_core/DirectDocumentObjectReferenceBase.h"
#include "model-gen/mavro_core/DirectDocumentObjectReferenceClass.h"
#include "model-gen/mavro_core/DirectMidiHardwareControlAdjustmentMappingClass.h"
#include "model-gen/mavro_core/DocumentObjectReferenceClass.h"
#include "model-gen/mavro_core/DocumentStateClass.h"
#include "model-gen/mavro_core/EngineAudioFileReferenceBase.h"
#include "model-gen/mavro_core/EngineAudioFileReferenceClass.h"
#include "model-gen/mavro_core/FileItemReferenceClass.h"
#include "model-gen/mavro_core/FileReferenceClass.h"
#include "model-gen/mavro_core/MediaManagerBase.h"
#include "model-gen/mavro_core/MediaManagerClass.h"
#include "model-gen/mavro_core/MidiParameterAtomClass.h"
#include "model-gen/mavro_core/PluginDeviceContentsClass.h"
#include "model-gen/mavro_core/SampleReferenceBase.h"
#include "model-gen/mavro_core/SampleReferenceClass.h"
#include "model-gen/mavro_core/SampleReferenceHandleBase.h"
#include "model-gen/mavro_core/SampleReferenceHandleClass.h"
#include "model-gen/mavro_core/SampleReferencePrimeLocationBase.h"
#include "model-gen/mavro_core/SampleReferencePrimeLocationClass.h"
#include "model-gen/mavro_core/SimpleFileReferenceBase.h"
#include "model-gen/mavro_core/SimpleFileReferenceClass.h"
#include "model-gen/mavro_core/VortaEventPortClass.h"
#include "model-gen/test/DocumentTestSupport.h"
#include "model-gen/test/ModelTestSupport.h"
#include "pindra/core/MissingPropertyException.h"
#include "pindra/core/PropertyDefinition.h"
#include "pindra/core/ReadOptions.h"
#include "pindra/core/WriteOptions.h"
#include "pindra/json_io/JSONStreamingObjectInput.h"
#include "src/main/model-cpp/media/EngineAudioFileReference.h"
#include "src/main/model-cpp/media/SampleReferencePrimeLocation.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

using base::core::Object;
using base::core::SmartPtr;
using base::core::String;
using pindra::core::ClassDefinition;
using pindra::core::ModelObject;
namespace core = mvr::core;

// Creates an object the way a definition does it: allocate, then afterAllocation, then the id.
// Members do not get their defaults here; withDefaults adds that. T has to be a type that the
// definition's class derives from or is, otherwise the cast yields null and so does the result.
template <typename T>
SmartPtr<T> allocate(ClassDefinition* definition, int32_t id = 0) {
    SmartPtr<ModelObject> object(definition->allocate());
    object->afterAllocation();
    object->initId(id);
    // The new pointer takes its own reference before the local one is released at the return, so
    // the object survives the change of type.
    return SmartPtr<T>(dynamic_cast<T*>(object.get()));
}

// Gives each property its default initial value after allocation, so a test then sets just the
// members it cares about. Tests of fixed members and of plain pointers can do with allocate.
template <typename T>
SmartPtr<T> withDefaults(ClassDefinition* definition, int32_t id = 0) {
    SmartPtr<T> object = allocate<T>(definition, id);
    for (pindra::core::PropertyDefinition* property : definition->getPropertyDefinitions())
        property->initWithDefaultInitialValue(object.get());
    return object;
}

// Writes the object in its binary form. The options decide whether transient members are written,
// and the reader has to be given the matching read options.
std::vector<unsigned char> bytesOf(ModelObject const* object, pindra::core::WriteOptions* options) {
    std::vector<unsigned char> bytes;
    object->asByteArray(bytes, options);
    return bytes;
}

// Pairs in definition order, with inherited members included: sample_reference lists 4767 and 4766
// from file_item_reference before its own 152.
std::vector<std::pair<int, std::string>> membersOf(ClassDefinition const* definition) {
    std::vector<std::pair<int, std::string>> members;
    for (auto const& member : definition->getMemberDefinitions())
        members.emplace_back(member->getId(), modeltest::text(member->getName()));
    return members;
}

TEST(DocumentReferencesTest, ClassTreeAndMemberOrder) {
    modeltest::registeredModel();
    using Members = std::vector<std::pair<int, std::string>>;
    struct Case {
        ClassDefinition* definition;
        int id;
        char const* parent;
        bool abstract;
        Members members;
    };
    std::pair<int, std::string> const objectId{14, "managed_object_ID"};
    // The order of each list is not the order of the ids: name 4767 stands before file_reference
    // 4766. Sorting these rows or the definitions would change the layout that the byte tests
    // below depend on.
    Case const cases[] = {
        {core::FileReferenceClass::getInstance(), 19, "object", true, {objectId}},
        {core::SimpleFileReferenceClass::getInstance(), 1191, "file_reference", false,
         {objectId, {4765, "file_item_reference"}}},
        {core::ContainerFileReferenceClass::getInstance(), 1190, "file_reference", false,
         {objectId, {4764, "file_item_references"}}},
        {core::FileItemReferenceClass::getInstance(), 1192, "object", true,
         {objectId, {4767, "name"}, {4766, "file_reference"}}},
        {core::DocumentObjectReferenceClass::getInstance(), 1590, "object", true, {objectId}},
        {core::DeviceItemReferenceClass::getInstance(), 1400, "document_object_reference", false,
         {objectId, {5196, "item"}}},
        {core::DirectDocumentObjectReferenceClass::getInstance(), 1589, "document_object_reference", false,
         {objectId, {5735, "referenced_object"}}},
        {core::SampleReferenceClass::getInstance(), 1193, "file_item_reference", false,
         {objectId,
          {4767, "name"},
          {4766, "file_reference"},
          {152, "local_playback_path"},
          {4792, "is_being_prepared_for_playback"},
          {4793, "playback_error_message"},
          {6641, "engine_lookup_id"},
          {10655, "is_wavetable"}}},
        {core::SampleReferenceHandleClass::getInstance(), 475, "object", false, {objectId, {1204, "sample_reference"}}},
        {core::SampleReferencePrimeLocationClass::getInstance(), 839, "object", false,
         {objectId, {4046, "local_playback_path"}, {4047, "interleaved_block_ranges"}}},
        {core::EngineAudioFileReferenceClass::getInstance(), 1877, "object", false,
         {objectId, {6642, "engine_lookup_id"}, {6643, "local_playback_path"}}},
        {core::MediaManagerClass::getInstance(), 705, "object", false,
         {objectId, {6644, "engine_audio_file_references"}, {4048, "prime_locations"}}},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(modeltest::text(c.definition->getName()));
        EXPECT_EQ(c.definition->getId(), c.id);
        EXPECT_EQ(modeltest::text(c.definition->getParentClass()->getName()), c.parent);
        // The three abstract rows are the bases of the others: file_reference, file_item_reference
        // and document_object_reference. The death test below tries to allocate the same three.
        EXPECT_EQ(c.definition->isAbstract(), c.abstract);
        EXPECT_FALSE(c.definition->hasDefaultConstructor());
        EXPECT_EQ(membersOf(c.definition), c.members);
        for (auto const& member : c.definition->getMemberDefinitions()) {
            // The member list mixes attributes with relationships. The cast passes over the
            // relationships, since isObservable is asked of attributes alone.
            if (auto* attribute = dynamic_cast<pindra::core::AttributeDefinition*>(member.get())) {
                // Compares two truth values: the attribute with id 14, managed_object_ID, must be
                // observable and the others must not be.
                EXPECT_EQ(attribute->isObservable(), member->getId() == 14);
            }
        }
    }
}

TEST(DocumentReferencesDeathTest, AbstractReferencesCannotBeAllocated) {
    // In this style GoogleTest starts the test program again for each death check and runs the
    // test anew up to that statement, so the setup in the body has to be repeatable.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    modeltest::registeredModel();
    // The casts give the three entries one common type, without which the braced list has no type
    // to deduce.
    for (ClassDefinition* definition : {static_cast<ClassDefinition*>(core::FileReferenceClass::getInstance()),
                                        static_cast<ClassDefinition*>(core::FileItemReferenceClass::getInstance()),
                                        static_cast<ClassDefinition*>(core::DocumentObjectReferenceClass::getInstance())})
        EXPECT_DEATH(definition->allocate(), "Illegal state: Cannot allocate an instance of a class that is abstract");
}

// name "kick", no file reference, local playback path "/s/k.wav?44", a wavetable; transient members: not
// being prepared, error "gone", lookup id 9.
SmartPtr<core::SampleReferenceBase> makeSampleReference() {
    // The helper registers the model itself, so tests that begin with it need no call of their
    // own.
    modeltest::registeredModel();
    auto* d = core::SampleReferenceClass::getInstance();
    // Defaults go in first and the values below replace some of them. In the reverse order the
    // defaults would overwrite what was set. The file reference and the preparation flag keep
    // their defaults, null and false.
    SmartPtr<core::SampleReferenceBase> sample = withDefaults<core::SampleReferenceBase>(d);
    d->getNameAttributeDefinition()->initValue(sample.get(), String("kick"));
    d->getLocalPlaybackPathAttributeDefinition()->initValue(sample.get(), String("/s/k.wav?44"));
    d->getIsWavetableAttributeDefinition()->initValue(sample.get(), true);
    // This text and the lookup id 9 differ from the defaults, which are an empty string and -1. A
    // round trip that drops them can therefore be told from one that keeps them.
    d->getPlaybackErrorMessageAttributeDefinition()->initValue(sample.get(), String("gone"));
    d->getEngineLookupIdAttributeDefinition()->initValue(sample.get(), 9);
    return sample;
}

// Pins the compact form byte by byte, then reads the same bytes back. The object id is not part of
// the bytes.
TEST(DocumentReferencesTest, ASampleReferenceWithoutTransientsIsNameFilePathAndWavetableFlag) {
    pindra::core::Model* model = modeltest::registeredModel();
    SmartPtr<core::SampleReferenceBase> sample = makeSampleReference();
    // Numbers are four bytes with the highest first: 0x04A9 is 4 * 256 + 169 = 1193. A string is
    // its length followed by its characters, 4 for the name and 11 (0x0B) for the path. The empty
    // pointer is four zero bytes and a flag is one byte.
    std::vector<unsigned char> const expected = {
        0x00, 0x00, 0x04, 0xA9,                                                                    // class 1193
        0x00, 0x00, 0x00, 0x04, 'k',  'i',  'c',  'k',                                             // name
        0x00, 0x00, 0x00, 0x00,                                                                    // no file reference
        0x00, 0x00, 0x00, 0x0B, '/',  's',  '/',  'k',  '.',  'w',  'a',  'v',  '?',  '4',  '4',   // path
        0x01,                                                                                      // wavetable
    };
    EXPECT_EQ(bytesOf(sample.get(), pindra::core::WriteOptions::DEFAULT), expected);

    // Read back without the transient members: they take their defaults.
    SmartPtr<ModelObject> read = model->readObject(expected, pindra::core::ReadOptions::NON_TRANSIENT_PROPERTIES);
    // The cast checks that the class id at the front of the bytes led to the right class.
    auto* copy = dynamic_cast<core::SampleReferenceBase*>(read.get());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getName(), String("kick"));
    EXPECT_EQ(copy->getLocalPlaybackPath(), String("/s/k.wav?44"));
    EXPECT_TRUE(copy->getIsWavetable());
    // The source object had 9 here. The default -1 shows that the id was neither written nor taken
    // over; the empty error text below shows the same for "gone".
    EXPECT_EQ(copy->getEngineLookupId(), -1);
    EXPECT_FALSE(copy->getIsBeingPreparedForPlayback());
    EXPECT_EQ(copy->getPlaybackErrorMessage(), String());
}

TEST(DocumentReferencesTest, WithAllPropertiesTheTransientsTravelAndSurvive) {
    pindra::core::Model* model = modeltest::registeredModel();
    SmartPtr<core::SampleReferenceBase> sample = makeSampleReference();
    // The helper leaves this flag at its default false. Set to true, it can be seen to survive the
    // trip.
    core::SampleReferenceClass::getInstance()->getIsBeingPreparedForPlaybackAttributeDefinition()->initValue(
        sample.get(), true);
    // The lookup id and the other transient members are now written at their place in the member
    // order, so the wavetable flag moves further back and stays last.
    std::vector<unsigned char> const bytes = bytesOf(sample.get(), pindra::core::WriteOptions::ALL_PROPERTIES);
    // After the path: prepared, the error text and the lookup id, then the wavetable flag.
    std::vector<unsigned char> const tail = {0x01, 0x00, 0x00, 0x00, 0x04, 'g', 'o', 'n', 'e',
                                             0x00, 0x00, 0x00, 0x09, 0x01};
    // Guards the next line, which steps back from the end by the length of the tail, 14 bytes: 1
    // for the flag, 4 + 4 for the text, 4 for the id and 1 for the wavetable flag.
    ASSERT_GT(bytes.size(), tail.size());
    EXPECT_EQ(std::vector<unsigned char>(bytes.end() - static_cast<std::ptrdiff_t>(tail.size()), bytes.end()), tail);

    // The bytes carry no member ids, so the reader relies on the options to know which members to
    // expect. They must match the options used for writing.
    SmartPtr<ModelObject> read = model->readObject(bytes, pindra::core::ReadOptions::ALL_PROPERTIES);
    auto* copy = dynamic_cast<core::SampleReferenceBase*>(read.get());
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(copy->getIsBeingPreparedForPlayback());
    EXPECT_EQ(copy->getPlaybackErrorMessage(), String("gone"));
    EXPECT_EQ(copy->getEngineLookupId(), 9);
    EXPECT_EQ(copy->getName(), String("kick"));
    // Writing the copy again covers the whole object, including members that were not compared one
    // by one above.
    EXPECT_EQ(bytesOf(copy, pindra::core::WriteOptions::ALL_PROPERTIES), bytes);
}

// A member without a default is required on reading. The definitions are asked first, then an
// actual read has to fail accordingly.
TEST(DocumentReferencesTest, AFilePathWithoutDefaultIsRequiredWhenReading) {
    modeltest::registeredModel();
    auto* d = core::EngineAudioFileReferenceClass::getInstance();
    // Path attributes of the same name in three classes: required in two of them, optional in the
    // sample reference.
    EXPECT_TRUE(d->getLocalPlaybackPathAttributeDefinition()->isRequired());
    EXPECT_TRUE(core::SampleReferencePrimeLocationClass::getInstance()->getLocalPlaybackPathAttributeDefinition()->isRequired());
    // The sample reference's path has a default and so may be left out.
    EXPECT_FALSE(core::SampleReferenceClass::getInstance()->getLocalPlaybackPathAttributeDefinition()->isRequired());
    // The lookup id is present and the path is absent, so the path is the one member the message
    // can name.
    SmartPtr<pindra::json_io::JSONStreamingObjectInput> input(pindra::json_io::JSONStreamingObjectInput::create(
        String("{ class : \"mavro_core.engine_audio_file_reference(1877)\", data : { engine_lookup_id : 5 } }")));
    try {
        // The result is not kept, because the call is expected to throw. If it returns, the next
        // line fails the test.
        d->readObject(input.get(), pindra::core::ReadOptions::ALL_PROPERTIES);
        FAIL() << "a reference without its path was read";
    } catch (pindra::core::MissingPropertyException const& e) {
        // The framework names the class with its module.
        EXPECT_EQ(modeltest::text(e.getMessage()),
                  "Required property local_playback_path in class mavro_core.engine_audio_file_reference not found.");
    }
}

// Records what the framework is told before a list or a pointer changes.
class RecordingContainer : public core::ContainerFileReferenceBase {
public:
    // The index is noted as the framework passes it, before the base class handles the insertion.
    void aboutToInsertItem(pindra::core::OneToManyRelationship* r, ModelObject* item, unsigned long index) override {
        announced.push_back("insert " + std::to_string(index));
        ContainerFileReferenceBase::aboutToInsertItem(r, item, index);
    }
    void aboutToRemoveAllItems(pindra::core::OneToManyRelationship* r) override {
        announced.push_back("clear");
        ContainerFileReferenceBase::aboutToRemoveAllItems(r);
    }
    std::vector<std::string> announced;
};

// Follows three items through insertion at the front and the back, lookup and a complete clear,
// then checks that the container has let go of them.
TEST(DocumentReferencesTest, AContainerKeepsItsItemsInOrderAndOwnsThem) {
    modeltest::registeredModel();
    SmartPtr<RecordingContainer> container(new RecordingContainer);
    container->afterAllocation();
    auto* list = core::ContainerFileReferenceClass::getInstance()->getFileItemReferencesRelationshipDefinition();
    // Holds one reference to each item for the whole test. The count of 1 at the end is this one.
    std::vector<SmartPtr<core::SampleReferenceBase>> items;
    for (int i = 0; i < 3; ++i)
        items.push_back(withDefaults<core::SampleReferenceBase>(core::SampleReferenceClass::getInstance(), 10 + i));
    // With an empty list the answer for an unknown item is 0, the number of items. The same 0 is
    // the answer for a first item that was found, so a caller has to compare the index with the
    // count.
    EXPECT_EQ(container->getFileItemReferenceIndex(items[0].get()), 0u);
    // Nothing is in the list, so this clear must not be announced; the only clear in the expected
    // list comes from the removal at the end.
    container->doClearFileItemReferences();
    list->doAddItem(container.get(), items[0].get(), 0);
    list->doAddItem(container.get(), items[1].get(), 1);
    // Inserting at 0 pushes the others back: the items 0, 1 become 2, 0, 1. The lines below check
    // each position.
    list->doAddItem(container.get(), items[2].get(), 0);
    // Stops the test if the count is wrong, because the next lines fetch items by position.
    ASSERT_EQ(container->getFileItemReferenceCount(), 3u);
    EXPECT_EQ(container->getFileItemReferenceAt(0), items[2].get());
    EXPECT_EQ(container->getFileItemReferenceAt(1), items[0].get());
    EXPECT_EQ(container->getFileItemReferenceAt(2), items[1].get());
    EXPECT_EQ(items[2]->getParentRelationship(), container->getFileItemReferencesRelationship());
    EXPECT_EQ(container->getFileItemReferenceIndex(items[1].get()), 2u);
    list->doRemoveAllItems(container.get());
    EXPECT_EQ(container->getFileItemReferenceCount(), 0u);
    // After the clear the items have no parent and their reference count is back to 1, so the
    // container kept neither a link nor a reference.
    for (auto const& item : items) {
        EXPECT_EQ(item->getParentRelationship(), nullptr);
        EXPECT_EQ(item->getRefCount(), 1);
    }
    EXPECT_EQ(container->announced, (std::vector<std::string>{"insert 0", "insert 1", "insert 0", "clear"}));
}

// Tells three kinds of pointer apart by their reference counts: file_reference and item leave the
// count of the target alone, while referenced_object holds its target as long as the referring
// object lives.
TEST(DocumentReferencesTest, WeakPointersCountNothingAndASharedTargetIsReleasedWithItsReference) {
    modeltest::registeredModel();
    SmartPtr<core::SampleReferenceBase> sample =
        withDefaults<core::SampleReferenceBase>(core::SampleReferenceClass::getInstance());
    SmartPtr<core::ContainerFileReferenceBase> file =
        allocate<core::ContainerFileReferenceBase>(core::ContainerFileReferenceClass::getInstance());
    // Counts are compared with a baseline taken here, not with fixed numbers, so the test does not
    // depend on how many references the setup holds.
    int32_t const fileCount = file->getRefCount();
    core::SampleReferenceClass::getInstance()->getFileReferenceRelationshipDefinition()->doSetValue(sample.get(),
                                                                                                   file.get());
    EXPECT_EQ(sample->getFileReference(), file.get());
    EXPECT_EQ(file->getRefCount(), fileCount);
    // The target also gets no parent from this pointer, in contrast to an item that is added to a
    // container's list.
    EXPECT_EQ(file->getParentRelationship(), nullptr);

    SmartPtr<core::DeviceItemReferenceBase> device =
        allocate<core::DeviceItemReferenceBase>(core::DeviceItemReferenceClass::getInstance());
    core::DeviceItemReferenceClass::getInstance()->getItemRelationshipDefinition()->doSetValue(device.get(),
                                                                                              sample.get());
    // Taken while the device still points at the sample. If the pointer held a reference, moving
    // it to the file below would lower the sample's count and raise the file's.
    int32_t const sampleCount = sample->getRefCount();
    core::DeviceItemReferenceClass::getInstance()->getItemRelationshipDefinition()->doSetValue(device.get(), file.get());
    EXPECT_EQ(device->getItem(), file.get());
    EXPECT_EQ(sample->getRefCount(), sampleCount);
    EXPECT_EQ(file->getRefCount(), fileCount);

    {
        // The inner block exists for the lifetime of this object: its end releases the last
        // pointer to it, and the count checked after the block shows that the target was released
        // with it.
        SmartPtr<core::DirectDocumentObjectReferenceBase> direct =
            allocate<core::DirectDocumentObjectReferenceBase>(core::DirectDocumentObjectReferenceClass::getInstance());
        core::DirectDocumentObjectReferenceClass::getInstance()->getReferencedObjectRelationshipDefinition()->initValue(
            direct.get(), file.get());
        EXPECT_EQ(file->getRefCount(), fileCount + 1);
    }
    EXPECT_EQ(file->getRefCount(), fileCount);
}

// What the engine's changes of one object queue for the application, the object being the root of a client.
std::vector<std::string> sentBy(ModelObject* root, std::function<void()> const& act) {
    // Adapts an action without parameters to the shared helper, whose callback is given the
    // client; these tests have no use for it.
    return documenttest::sentBy(root, [&](pindra::client::Client*) { act(); });
}

// Makes five changes on the engine side and reads what is queued. Three lines come out: an equal
// value adds none, and two changes of one flag are merged.
TEST(DocumentReferencesTest, TheEnginesChangesOfASampleReferenceAreQueuedBeforeTheyAreStored) {
    SmartPtr<core::SampleReferenceBase> sample = makeSampleReference();
    // The helper leaves the id at 0. The queued lines name objects by id, so the sample gets 21
    // here and the file 22 below.
    sample->initId(21);
    core::SampleReferenceClass::getInstance()->getEngineLookupIdAttributeDefinition()->initValue(sample.get(), 5);
    SmartPtr<core::ContainerFileReferenceBase> file =
        allocate<core::ContainerFileReferenceBase>(core::ContainerFileReferenceClass::getInstance(), 22);
    std::vector<std::string> sent = sentBy(sample.get(), [&] {
        // Equal to the value put in just before the recording, so it leaves no line.
        sample->setEngineLookupId(5);
        sample->setIsBeingPreparedForPlayback(true);
        // The flag goes from false to true and back. The two changes merge into one line with the
        // last value, and that line is sent although the flag ends where it began.
        sample->setIsBeingPreparedForPlayback(false);
        sample->setName(String("snare"));
        // Called last but first in the expected list: a pointer change is queued as a request of
        // its own, while the name and the flag wait as merged updates.
        sample->setFileReference(file.get());
    });
    // Requests in the order they were made go first, then the coalesced attribute updates.
    EXPECT_EQ(sent, (std::vector<std::string>{
                        "set_pointer_value_to_object_change_request object_id=21 property_id=4766 to_object_id=22",
                        "bool_value_change_request object_id=21 property_id=4792 value=false",
                        "string_value_change_request object_id=21 property_id=4767 value=snare"}));
    EXPECT_EQ(sample->getEngineLookupId(), 5);
    // The name is stored on the engine's side right away, unlike the pointer, which is still empty
    // below.
    EXPECT_EQ(sample->getName(), String("snare"));
    // The pointer changes when the application answers.
    EXPECT_EQ(sample->getFileReference(), nullptr);
}

TEST(DocumentReferencesTest, BlockRangesFromTheEngineAreOnlyRequestedAndFromTheApplicationStoredWhenDifferent) {
    modeltest::registeredModel();
    SmartPtr<core::SampleReferencePrimeLocationBase> location = allocate<core::SampleReferencePrimeLocationBase>(
        core::SampleReferencePrimeLocationClass::getInstance(), 23);
    std::vector<int32_t> const stored = {4, 7};
    // Stores a starting value without asking the application. It has to differ from {0, 3}, so
    // that it can be seen to stay in place.
    location->doSetInterleavedBlockRanges(stored);
    std::vector<std::string> sent = sentBy(location.get(), [&] {
        // Two equal calls give two requests. Array changes are not merged, and since the first
        // call stored nothing, the second still differs from the stored {4, 7}.
        location->setInterleavedBlockRanges({0, 3});
        location->setInterleavedBlockRanges({0, 3});
    });
    EXPECT_EQ(sent.size(), 2u);
    // Searching backwards from position 0 finds the text only at the very start, so this is a test
    // for the prefix. The part after value= is left open.
    for (std::string const& line : sent)
        EXPECT_EQ(line.rfind("int32_array_value_change_request object_id=23 property_id=4047 value=", 0), 0u) << line;
    // The engine's calls leave the stored ranges alone; they change when the application's answer
    // arrives.
    EXPECT_EQ(location->getInterleavedBlockRanges(), stored);

    auto* definition = core::SampleReferencePrimeLocationClass::getInstance()->getInterleavedBlockRangesAttributeDefinition();
    // Each entry is compared with the one stored before it: an equal array, a shorter one, a
    // longer one with the same beginning, one that differs in its second number, and an empty one.
    // A comparison of the common beginning alone would miss some of these.
    for (std::vector<int32_t> const& ranges : std::vector<std::vector<int32_t>>{{4, 7}, {4}, {4, 7, 9, 9}, {4, 8}, {}}) {
        definition->doSetInt32ArrayValue(location.get(), ranges);
        EXPECT_EQ(location->getInterleavedBlockRanges(), ranges);
    }
}

// Members that only creating or reading the object sets: the application's change is refused and the engine
// goes on; the handle's sample reference, though not settable through its definition, takes the
// application's change.
TEST(DocumentReferencesTest, ChangesFromTheApplicationToFixedMembersAreRefused) {
    modeltest::registeredModel();
    auto* d = core::EngineAudioFileReferenceClass::getInstance();
    SmartPtr<core::EngineAudioFileReferenceBase> reference = allocate<core::EngineAudioFileReferenceBase>(d);
    // First values go in through initValue, which fixed members accept. The checks further down
    // expect exactly these values to remain.
    d->getLocalPlaybackPathAttributeDefinition()->initValue(reference.get(), String("/s/a.wav"));
    d->getEngineLookupIdAttributeDefinition()->initValue(reference.get(), 3);
    EXPECT_FALSE(d->getLocalPlaybackPathAttributeDefinition()->isSettable());
    auto* p = core::SampleReferencePrimeLocationClass::getInstance();
    SmartPtr<core::SampleReferencePrimeLocationBase> location = allocate<core::SampleReferencePrimeLocationBase>(p);
    p->getLocalPlaybackPathAttributeDefinition()->initValue(location.get(), String("/s/b.wav"));
    auto* s = core::SimpleFileReferenceClass::getInstance();
    SmartPtr<core::SimpleFileReferenceBase> simple = allocate<core::SimpleFileReferenceBase>(s);
    SmartPtr<core::SampleReferenceBase> item = withDefaults<core::SampleReferenceBase>(core::SampleReferenceClass::getInstance());

    // Starts after the setup, so the captured text holds the four refusals and nothing from
    // creating the objects.
    testing::internal::CaptureStderr();
    d->getLocalPlaybackPathAttributeDefinition()->doSetValue(reference.get(), String("/elsewhere.wav"));
    d->getEngineLookupIdAttributeDefinition()->doSetValue(reference.get(), 4);
    p->getLocalPlaybackPathAttributeDefinition()->doSetValue(location.get(), String("/elsewhere.wav"));
    s->getFileItemReferenceRelationshipDefinition()->doSetValue(simple.get(), item.get());
    // The lines come in the order of the calls. The first and the third are identical because the
    // message names the attribute and not its class; a refused relationship has its own wording.
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Refused a change from the application: The value of the local_playback_path attribute cannot be changed\n"
              "Refused a change from the application: The value of the engine_lookup_id attribute cannot be changed\n"
              "Refused a change from the application: The value of the local_playback_path attribute cannot be changed\n"
              "Refused a change from the application: file_item_reference is not settable\n");
    EXPECT_EQ(reference->getLocalPlaybackPath(), String("/s/a.wav"));
    EXPECT_EQ(reference->getEngineLookupId(), 3);
    EXPECT_EQ(location->getLocalPlaybackPath(), String("/s/b.wav"));
    EXPECT_EQ(simple->getFileItemReference(), nullptr);
    // The refused item has no parent, so the refusal came before the simple reference took hold of
    // it.
    EXPECT_EQ(item->getParentRelationship(), nullptr);

    auto* h = core::SampleReferenceHandleClass::getInstance();
    SmartPtr<core::SampleReferenceHandleBase> handle = allocate<core::SampleReferenceHandleBase>(h);
    EXPECT_FALSE(h->getSampleReferenceRelationshipDefinition()->isSettable());
    // The handle shares the sample: the count rises by one, but the item gets no parent. The
    // baseline is taken after the refused call, which therefore cannot distort it.
    int32_t const count = item->getRefCount();
    h->getSampleReferenceRelationshipDefinition()->doSetValue(handle.get(), item.get());
    EXPECT_EQ(handle->getSampleReference(), item.get());
    EXPECT_EQ(item->getRefCount(), count + 1);
    EXPECT_EQ(item->getParentRelationship(), nullptr);
}

// The counterpart of the refusals above. With doSetValue a change to a fixed member is reported
// and the program goes on; with setValue, the engine's own way, it ends the process.
TEST(DocumentReferencesDeathTest, TheEnginesOwnSetOfAFixedMemberStops) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    modeltest::registeredModel();
    auto* d = core::EngineAudioFileReferenceClass::getInstance();
    SmartPtr<core::EngineAudioFileReferenceBase> reference = allocate<core::EngineAudioFileReferenceBase>(d);
    // setValue takes a boxed object, so the string is wrapped. The smart pointer owns the box and
    // outlives the check that uses it.
    SmartPtr<Object> path(new base::core::Value<String>(String("/x.wav")));
    EXPECT_DEATH(d->getLocalPlaybackPathAttributeDefinition()->setValue(reference.get(), path.get()),
                 "Illegal state: The value of the local_playback_path attribute cannot be changed");
    auto* h = core::SampleReferenceHandleClass::getInstance();
    SmartPtr<core::SampleReferenceHandleBase> handle = allocate<core::SampleReferenceHandleBase>(h);
    // Null is passed on purpose: the call stops because the member is fixed, whatever the value
    // is.
    EXPECT_DEATH(h->getSampleReferenceRelationshipDefinition()->setValue(handle.get(), nullptr),
                 "Illegal state: sample_reference is not settable");
}

// Adds one entry to each of the manager's two lists and removes the prime location again, so that
// one list is filled and the other empty when the manager is written.
TEST(DocumentReferencesTest, TheMediaManagerListsFileReferencesThenPrimeLocations) {
    modeltest::registeredModel();
    SmartPtr<core::MediaManagerBase> manager = allocate<core::MediaManagerBase>(core::MediaManagerClass::getInstance());
    SmartPtr<core::EngineAudioFileReference> file =
        allocate<core::EngineAudioFileReference>(core::EngineAudioFileReferenceClass::getInstance());
    SmartPtr<core::SampleReferencePrimeLocation> location = allocate<core::SampleReferencePrimeLocation>(
        core::SampleReferencePrimeLocationClass::getInstance());
    // This entry stays in to the end. The four bytes expected at the end, 0x02C1 = 2 * 256 + 193 =
    // 705, therefore show that the list was left out and not merely empty.
    manager->doAddEngineAudioFileReference(file.get(), 0);
    manager->doAddPrimeLocation(location.get(), 0);
    EXPECT_EQ(manager->getPrimeLocationIndex(location.get()), 0u);
    EXPECT_EQ(manager->getEngineAudioFileReferenceAt(0), file.get());
    EXPECT_EQ(location->getParentRelationship(), manager->getPrimeLocationsRelationship());
    manager->doRemovePrimeLocation(location.get(), 0, false);
    // The same 0 as before the removal, now with a different meaning: the count is 0 as well, so
    // the location was not found.
    EXPECT_EQ(manager->getPrimeLocationIndex(location.get()), 0u);
    EXPECT_EQ(manager->getPrimeLocationCount(), 0u);
    EXPECT_EQ(location->getParentRelationship(), nullptr);
    // Both lists are transient: a manager without transients is its class id alone.
    EXPECT_EQ(bytesOf(manager.get(), pindra::core::WriteOptions::DEFAULT),
              (std::vector<unsigned char>{0x00, 0x00, 0x02, 0xC1}));
}

// A change of the block ranges from the application is stored when it differs and told to the prime
// location's engine location in every case, which rewrites its bitmap of blocks and tells the media
// layer only when a bit changed. The bitmap grows to the last block and never shrinks.
TEST(DocumentReferencesTest, BlockRangesFromTheApplicationReachTheEngineLocation) {
    modeltest::registeredModel();
    // Needs the concrete class and not the generated base, because the engine location is reached
    // through its getLocation.
    SmartPtr<core::SampleReferencePrimeLocation> location =
        allocate<core::SampleReferencePrimeLocation>(core::SampleReferencePrimeLocationClass::getInstance(), 5);
    ASSERT_NE(location, nullptr);
    // The location refers back to the object it belongs to, and it starts with no bitmap and no
    // invalidations.
    EXPECT_EQ(location->getLocation().getOwner(), location.get());
    EXPECT_EQ(location->getLocation().getInvalidationCount(), 0);
    EXPECT_EQ(location->getLocation().getSize(), 0);
    auto* definition = core::SampleReferencePrimeLocationClass::getInstance()->getInterleavedBlockRangesAttributeDefinition();
    // One change from the application and the state after it. The steps build on each other: the
    // bitmap is kept from step to step and the invalidations are a running total.
    struct Step {
        std::vector<int32_t> ranges;
        std::string bits; // blocks 0 to size - 1
        int invalidations;
    };
    // Ranges are pairs of first and last block, both included: {0, 3, 10, 10} sets blocks 0 to 3
    // and block 10, which needs 11 bits. Repeating it changes no bit and the total stays 1. {5, 7}
    // keeps the 11 bits and {2, 12} extends them to 13. An empty list clears the 13 bits once, and
    // the second time there is nothing left to change.
    for (Step const& step : std::vector<Step>{{{}, "", 0},
                                              {{0, 3, 10, 10}, "11110000001", 1},
                                              {{0, 3, 10, 10}, "11110000001", 1},
                                              {{5, 7}, "00000111000", 2},
                                              {{2, 12}, "0011111111111", 3},
                                              {{}, "0000000000000", 4},
                                              {{}, "0000000000000", 4}}) {
        definition->doSetInt32ArrayValue(location.get(), step.ranges);
        EXPECT_EQ(location->getInterleavedBlockRanges(), step.ranges);
        auto& engineLocation = const_cast<core::SampleReferencePrimeLocationLocation&>(location->getLocation());
        std::string bits;
        // Builds the text from one accessor and checks the other against it, so the two have to
        // agree for each block inside the bitmap.
        for (int b = 0; b < engineLocation.getSize(); ++b) {
            bits += engineLocation.wantsBlockPrimed(b) ? '1' : '0';
            EXPECT_EQ(engineLocation.getBlockBit(b), engineLocation.wantsBlockPrimed(b));
        }
        EXPECT_EQ(bits, step.bits);
        // The blocks just before and just behind the bitmap are asked for as well; both answer
        // false, so a caller may ask about a block the bitmap does not cover.
        EXPECT_FALSE(engineLocation.wantsBlockPrimed(-1));
        EXPECT_FALSE(engineLocation.wantsBlockPrimed(engineLocation.getSize()));
        EXPECT_EQ(engineLocation.getInvalidationCount(), step.invalidations);
    }
    // The engine's own change only asks the application; the location hears of it when the answer comes.
    location->setInterleavedBlockRanges({1, 2});
    // Still the total of the last step: {1, 2} would have set two bits, so a direct effect on the
    // location would show here as 5.
    EXPECT_EQ(location->getLocation().getInvalidationCount(), 4);
}

// The single-bit and sizing helpers of the engine location: bits change only within the size, a new size
// keeps the bits of the blocks both sizes have and clears the others, and neither tells the media layer.
TEST(DocumentReferencesTest, BlockBitsChangeOnlyWithinTheBitmap) {
    // Created on its own with a null owner, so the helpers are tested without a prime location
    // around them.
    SmartPtr<core::SampleReferencePrimeLocationLocation> location(new core::SampleReferencePrimeLocationLocation(nullptr));
    // Reads size and bits anew at each call, so the same lambda serves after each step.
    auto bits = [&] {
        std::string out;
        for (int b = 0; b < location->getSize(); ++b)
            out += location->getBlockBit(b) ? '1' : '0';
        return out;
    };
    location->setBlockBit(0, true);
    EXPECT_EQ(location->getSize(), 0) << "no bitmap: nothing happens";
    struct Step {
        char op; // 'a' allocateBuffer(n), '+' / '-' setBlockBit(n, on / off)
        int n;
        std::string bits;
    };
    // Blocks 10 and -1 lie outside the ten bits and change nothing. Growing to 12 keeps blocks 3
    // and 9 and adds two clear ones. Shrinking to 4 keeps block 0 and drops the rest. A size of -1
    // is ignored, and growing to 9 afterwards gives clear blocks behind the old four.
    for (Step const& step : std::vector<Step>{{'a', 10, "0000000000"},
                                              {'+', 3, "0001000000"},
                                              {'+', 9, "0001000001"},
                                              {'+', 10, "0001000001"},
                                              {'+', -1, "0001000001"},
                                              {'a', 12, "000100000100"},
                                              {'-', 3, "000000000100"},
                                              {'+', 0, "100000000100"},
                                              {'a', 4, "1000"},
                                              {'a', -1, "1000"},
                                              {'a', 9, "100000000"}}) {
        // One letter selects the call: the two signs share setBlockBit, and the plus sign stands
        // for switching the bit on.
        if (step.op == 'a')
            location->allocateBuffer(step.n);
        else
            location->setBlockBit(step.n, step.op == '+');
        EXPECT_EQ(bits(), step.bits) << step.op << step.n;
        EXPECT_FALSE(location->wantsBlockPrimed(location->getSize()));
    }
    // None of the steps counted as an invalidation, although several of them changed bits.
    EXPECT_EQ(location->getInvalidationCount(), 0);
    // A rewrite from ranges still compares against the bits the helpers left.
    location->onInterleavedBlockRangesChanged({0, 0});
    EXPECT_EQ(bits(), "100000000");
    EXPECT_EQ(location->getInvalidationCount(), 0);
    // Clears block 0 and sets block 1. Two bits change in one rewrite, and that counts as one
    // invalidation.
    location->onInterleavedBlockRangesChanged({1, 1});
    EXPECT_EQ(bits(), "010000000");
    EXPECT_EQ(location->getInvalidationCount(), 1);
}

// Members that the same generated code carries for further classes: ids, types, defaults and flags.
TEST(DocumentReferencesTest, FurtherClassesCarryTheirMembers) {
    modeltest::registeredModel();
    // Holds the members expected at the end of a class's list, each as id and name in one string.
    // Inherited members come before them and are not listed here.
    struct Row {
        ClassDefinition* definition;
        std::vector<std::string> own;
    };
    // Attributes, relationships and operations stand in one list in their order, as the plug-in
    // contents row shows. A new member of a class has to be entered at its place, otherwise the
    // comparison of the tail shifts and fails.
    std::vector<Row> const rows{
        {core::BooleanPerDisplayPortClass::getInstance(), {"4756 value"}},
        {core::VortaEventPortClass::getInstance(), {"6538 event_data_size", "7023 is_value_port"}},
        {core::PluginDeviceContentsClass::getInstance(),
         {"6539 plugin_root_generic_module", "909 device_type", "5813 supports_mpe",
          "6254 supports_vst3_note_expressions", "2950 parameters", "3114 selected_program_index",
          "4953 transport_time_alignment_delay", "4985 audio_sidechain_routing_component",
          "4987 output_chains", "5371 output_fx_chain", "5073 midi_note_destination", "5428 auto_suspend",
          "6152 force_mpe", "10075 mpe_pitch_bend_range", "7410 plugin_window_title",
          "3138 ask_engine_to_load_plugin", "10383 ask_engine_to_unload_plugin", "6947 engine_loaded_plugin",
          "6948 engine_failed_to_load_plugin", "10387 engine_unloaded_plugin",
          "10388 engine_failed_to_unload_plugin", "6949 plugin_host_crashed",
          "906 ask_engine_to_show_plugin_window", "907 ask_engine_to_hide_plugin_window",
          "918 ask_engine_to_load_plugin_preset", "919 ask_engine_to_save_plugin_state",
          "4892 engine_loaded_preset", "4893 engine_failed_to_load_preset", "930 engine_saved_plugin_state",
          "931 engine_failed_to_save_plugin_state", "2945 begin_define_parameters",
          "4956 end_define_parameters", "2974 define_parameter", "6206 define_audio_input_bus",
          "6207 define_audio_output_bus", "2947 set_parameter_display", "2959 begin_parameter_edit",
          "2960 end_parameter_edit", "3110 begin_define_programs", "4957 end_define_programs",
          "5350 begin_define_io", "5351 end_define_io", "3111 set_program_name",
          "3112 set_current_program_from_engine", "4920 set_key_names", "3018 set_plugin_latency",
          "4858 set_has_editor", "4943 plugin_window_closed", "7411 plugin_window_moved",
          "10419 plugin_window_sized", "10176 mark_as_modified", "10269 ask_engine_to_update_track_info",
          "10381 plugin_is_misbehaving", "10409 ask_engine_to_update_hardware_channel_mapping",
          "10410 ask_engine_to_invoke_debug_action",
          "10413 ask_engine_to_restart_processing_after_parameters_updated", "10581 set_remote_controls",
          "10583 set_selected_remote_controls_page_index"}},
        {core::MidiParameterAtomClass::getInstance(),
         {"3064 midi_value_type", "9989 midi_channel", "3065 type_parameter", "9990 interpolated"}},
        {core::DirectMidiHardwareControlAdjustmentMappingClass::getInstance(), {"10784 midi_event_value_matcher"}},
        {core::DocumentStateClass::getInstance(), {"4327 shared_onset_timelines"}},
    };
    for (Row const& row : rows) {
        std::vector<std::string> const all = modeltest::memberList(row.definition);
        // Guards the subtraction in the next line, which would step before the beginning if the
        // class had fewer members than the row.
        ASSERT_GE(all.size(), row.own.size());
        EXPECT_EQ(std::vector<std::string>(all.end() - std::ptrdiff_t(row.own.size()), all.end()), row.own)
            << modeltest::text(row.definition->getName());
    }
    auto* port = core::BooleanPerDisplayPortClass::getInstance()->getValueAttributeDefinition();
    // Stops the test when there is no default, because the next line reads the value through it.
    ASSERT_TRUE(port->hasADefaultValue());
    EXPECT_FALSE(port->getDefaultValue()->getValue());
    EXPECT_FALSE(port->isTransient());
    auto* vorta = core::VortaEventPortClass::getInstance();
    // Has no default and is transient, while the display port's value above has the default false
    // and is written with the rest.
    EXPECT_FALSE(vorta->getIsValuePortAttributeDefinition()->hasADefaultValue());
    EXPECT_TRUE(vorta->getIsValuePortAttributeDefinition()->isTransient());
    EXPECT_TRUE(vorta->getEventDataSizeAttributeDefinition()->isTransient());
    auto* mpe = core::PluginDeviceContentsClass::getInstance()->getForceMpeAttributeDefinition();
    ASSERT_TRUE(mpe->hasADefaultValue());
    EXPECT_FALSE(mpe->getDefaultValue()->getValue());
    EXPECT_FALSE(mpe->isTransient());
    auto* midi = core::MidiParameterAtomClass::getInstance();
    // This default is true, in contrast to the false defaults checked above, so a definition that
    // fell back to a zero value would be noticed.
    EXPECT_TRUE(midi->getInterpolatedAttributeDefinition()->getDefaultValue()->getValue());
    EXPECT_FALSE(midi->getMidiValueTypeAttributeDefinition()->hasADefaultValue());
}

} // namespace
