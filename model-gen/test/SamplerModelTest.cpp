// The sampler's model: single-sample resources (their messages, the playback path resolved to a media
// reference on real WAVE files made by sox), multisample zones and resources (messages, the zone list
// mirrored as child changes), drum pads and their chokes (the sorted choke list at the node). Recording
// nodes on the real node manager, whose change sets the test thread applies.
#include "base/test/ChildTestProcess.h"
#include "model-gen/mavro_core/DrumChokeClass.h"
#include "model-gen/mavro_core/DrumPadBase.h"
#include "model-gen/mavro_core/DrumPadClass.h"
#include "model-gen/mavro_core/DrumPadsClass.h"
#include "model-gen/mavro_core/EngineSharedMemoryHelperClass.h"
#include "model-gen/mavro_core/LoopMode.h"
#include "model-gen/mavro_core/MultisampleResourceClass.h"
#include "model-gen/mavro_core/MultisampleZoneClass.h"
#include "model-gen/mavro_core/MultisampleZoneLogic.h"
#include "model-gen/mavro_core/NestedDeviceChainClass.h"
#include "model-gen/mavro_core/SingleSampleResourceClass.h"
#include "model-gen/test/ComponentTestSupport.h"
#include "model-gen/test/ModelTestSupport.h"
#include "pindra/core/Int32AttributeDefinition.h"
#include "src/main/cpp/io/Filename.h"
#include "src/main/cpp/io/MediaItem.h"
#include "src/main/cpp/io/MediaManager.h"
#include "src/main/cpp/io/SampleStream.h"
#include "src/main/cpp/io/WaveSampleFile.h"
#include "src/main/cpp/test/EngineTestSupport.h"
#include "src/main/model-cpp/device/NestedDeviceChain.h"
#include "src/main/model-cpp/sampler/DrumChoke.h"
#include "src/main/model-cpp/sampler/DrumPads.h"
#include "src/main/model-cpp/sampler/DrumPadsNode.h"
#include "src/main/model-cpp/sampler/MultiSampleResourceNode.h"
#include "src/main/model-cpp/sampler/MultisampleResource.h"
#include "src/main/model-cpp/sampler/MultisampleZone.h"
#include "src/main/model-cpp/sampler/MultisampleZoneNode.h"
#include "src/main/model-cpp/sampler/SamplerSupport.h"
#include "src/main/model-cpp/sampler/SingleSampleResource.h"
#include "src/main/model-cpp/sampler/SingleSampleResourceNode.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace {

using base::core::SmartPtr;
using base::core::String;
using componenttest::Journal;
using mvr::core::MultisampleZoneNode;
using mvr::core::SingleSampleResourceNode;

// The message as "<number> <argument>", the argument written by the kind the message carries.
std::string entry(unsigned int message, engine::Arguments const* arguments, char kind) {
    std::string text = std::to_string(message);
    // A message without arguments is journaled as its bare number. Otherwise slot 0 is read with
    // the accessor for the given kind, so the caller has to pass the kind that the message really
    // carries.
    if (arguments == nullptr)
        return text;
    switch (kind) {
    case 'i':
        return text + " " + std::to_string(arguments->getInt(0));
    case 'd':
        // std::to_string prints a double with six decimals, which is why the expected entries read
        // like "6 -12.500000".
        return text + " " + std::to_string(arguments->getDouble(0));
    case 'b':
        return text + (arguments->getBool(0) ? " true" : " false");
    default:
        return text + (arguments->getPointer(0) ? " pointer" : " null");
    }
}

// A model object whose node is the recording node Node.
template <typename Model, typename Node>
class Recording : public Model {
public:
    // Node must have a constructor taking a pointer to the model object and the journal. The
    // journal is borrowed and has to outlive both the object and its node.
    explicit Recording(Journal* journal) : mJournal(journal) {}
    mvr::core::EngineObjectNode* doCreateNode() override { return new Node(this, mJournal); }

private:
    Journal* mJournal;
};

class RecordingResourceNode : public SingleSampleResourceNode {
public:
    RecordingResourceNode(mvr::core::SingleSampleResource const* resource, Journal* journal)
        : SingleSampleResourceNode(resource), mJournal(journal) {}
    void onMessage(unsigned int message, engine::Arguments const* arguments) override {
        // Most messages of this node carry a double, so that is the default and the exceptions are
        // named below. A new message with another argument type needs its own branch, or entry()
        // would read slot 0 as a double.
        char kind = 'd';
        if (message == MEDIA_REF)
            kind = 'p';
        else if (message == LOOP_MODE || message == ROOT_KEY)
            kind = 'i';
        else if (message == REVERSE)
            kind = 'b';
        // Recorded before the base class handles it, so the entry shows the argument as it
        // arrived.
        mJournal->push_back(entry(message, arguments, kind));
        SingleSampleResourceNode::onMessage(message, arguments);
    }

private:
    Journal* mJournal;
};

using RecordingResource = Recording<mvr::core::SingleSampleResource, RecordingResourceNode>;

class RecordingZoneNode : public MultisampleZoneNode {
public:
    RecordingZoneNode(mvr::core::MultisampleZone* zone, Journal* journal)
        : MultisampleZoneNode(zone), mJournal(journal) {}
    void onMessage(unsigned int message, engine::Arguments const* arguments) override {
        // Relies on the order of the message numbers: 0 to 11 are the bounds and 12 is the zone
        // logic, all integers. 13 to 15 are the zone parameters, which are doubles, and 16 is the
        // resource.
        char kind = message <= ZONE_LOGIC ? 'i' : message == RESOURCE ? 'p' : 'd';
        // The resource travels as a node pointer and is read with doGetNodePointer(), so entry()
        // is bypassed and the text says "node" where a media reference would say "pointer".
        if (message == RESOURCE)
            mJournal->push_back(std::to_string(message) + (arguments->doGetNodePointer(0) ? " node" : " null"));
        else
            mJournal->push_back(entry(message, arguments, kind));
        MultisampleZoneNode::onMessage(message, arguments);
    }

private:
    Journal* mJournal;
};

using RecordingZone = Recording<mvr::core::MultisampleZone, RecordingZoneNode>;

// Records how changes to the zone list reach the node, as the child type and index: "add 0 1" is a
// child of type 0 put in at index 1. The base class still gets each call, so its own zone list can
// be compared with the model's.
class RecordingMultisampleNode : public mvr::core::MultiSampleResourceNode {
public:
    RecordingMultisampleNode(mvr::core::MultisampleResource const* resource, Journal* journal)
        : MultiSampleResourceNode(resource), mJournal(journal) {}
    void addChildNode(unsigned int type, EngineObjectNode* child, size_t index) override {
        mJournal->push_back("add " + std::to_string(type) + " " + std::to_string(index));
        MultiSampleResourceNode::addChildNode(type, child, index);
    }
    void removeChildNode(unsigned int type, EngineObjectNode* child, size_t index) override {
        mJournal->push_back("remove " + std::to_string(type) + " " + std::to_string(index));
        MultiSampleResourceNode::removeChildNode(type, child, index);
    }
    void clearChildNodes(unsigned int type) override {
        mJournal->push_back("clear " + std::to_string(type));
        MultiSampleResourceNode::clearChildNodes(type);
    }

private:
    Journal* mJournal;
};

using RecordingMultisample = Recording<mvr::core::MultisampleResource, RecordingMultisampleNode>;

// A recording object with every member at its default, as a new object of the class would be.
template <typename T>
SmartPtr<T> makeWithDefaults(pindra::core::ClassDefinition* definition, Journal* journal) {
    auto object = componenttest::makeJournaling<T>(journal);
    for (pindra::core::PropertyDefinition* property : definition->getPropertyDefinitions())
        property->initWithDefaultInitialValue(object.get());
    return object;
}

// Objects made here and their nodes write to one journal, in the order things happen. A test makes
// its edits inside change(), reads the result with take(), and calls idle() before it looks at
// anything that was released.
class SamplerTest : public componenttest::NodeChangeFixture {
protected:
    SmartPtr<RecordingResource> makeResource() {
        return makeWithDefaults<RecordingResource>(mvr::core::SingleSampleResourceClass::getInstance(), &journal);
    }
    SmartPtr<RecordingZone> makeZone() {
        return makeWithDefaults<RecordingZone>(mvr::core::MultisampleZoneClass::getInstance(), &journal);
    }
    Journal take() {
        Journal taken;
        taken.swap(journal);
        return taken;
    }
    // The recorders hold plain pointers to this member, so it must outlive them. The tests drop
    // their objects before they end, and members of derived fixtures are destroyed before this
    // one.
    Journal journal;
};

// ---- single-sample resources ----

TEST(SingleSampleResourceModelTest, ANewResourceHoldsItsDefaults) {
    auto r =
        modeltest::withDefaults<mvr::core::SingleSampleResource>(mvr::core::SingleSampleResourceClass::getInstance());
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(modeltest::text(r->getLocalPlaybackPath()), "");
    EXPECT_EQ(r->getLocalPlaybackPathFileOffset(), 0);
    EXPECT_EQ(r->getKeytrack(), 0.0);
    EXPECT_EQ(r->getRootKey(), 60);
    EXPECT_EQ(r->getFineTune(), 0.0);
    EXPECT_EQ(r->getGainDb(), 0.0);
    EXPECT_EQ(r->getSampleStart(), 0.0);
    EXPECT_EQ(r->getSampleEnd(), 0.0);
    EXPECT_EQ(r->getLoopStart(), 0.0);
    EXPECT_EQ(r->getLoopEnd(), 0.0);
    EXPECT_EQ(r->getLoopCrossfadeLength(), 0.0);
    EXPECT_EQ(r->getLoopMode(), mvr::core::LoopMode::OFF);
    EXPECT_FALSE(r->getReverse());
    // The engine's own change reports and stores, and runs no hook: nothing for a node to hear.
    r->setGainDb(-6.0);
    EXPECT_EQ(r->getGainDb(), -6.0);
}

// The helper cannot be set by the application: the attempt goes through the relationship
// definition, is reported on stderr, and leaves the value as it was.
TEST(SingleSampleResourceModelTest, TheHelperIsRequiredWhenReadAndRefusedWhenChanged) {
    modeltest::registeredModel();
    auto* d = mvr::core::SingleSampleResourceClass::getInstance();
    auto* helper = d->getEngineSharedMemoryHelperRelationshipDefinition();
    EXPECT_EQ(helper->getId(), 3987);
    EXPECT_TRUE(helper->isRequired());
    EXPECT_TRUE(helper->isTransient());
    EXPECT_FALSE(helper->isSettable());
    auto r = modeltest::withDefaults<mvr::core::SingleSampleResource>(d);
    auto other =
        modeltest::withDefaults<pindra::core::ModelObject>(mvr::core::EngineSharedMemoryHelperClass::getInstance());
    testing::internal::CaptureStderr();
    helper->doSetValue(r.get(), other.get());
    EXPECT_NE(testing::internal::GetCapturedStderr().find(
                  "Refused a change from the application: engine_shared_memory_helper is not settable"),
              std::string::npos);
    // Although the relationship is required, an object built from the defaults has no helper, and
    // the refused change leaves it null. Code that reads the helper has to expect that.
    EXPECT_EQ(r->getEngineSharedMemoryHelper(), nullptr);
}

// Runs a table of edits on one resource with a node and compares the messages after each. The
// edits add up, so the checks after the loop see the last accepted value of every property.
TEST_F(SamplerTest, EveryResourceChangeSendsItsMessageAlsoWhenTheValueStays) {
    auto r = makeResource();
    auto* node = dynamic_cast<RecordingResourceNode*>(r->createEngineObjectNodeHierarchy());
    ASSERT_NE(node, nullptr);
    // The edit runs inside change(), and sent is the whole journal expected from it. An empty
    // journal means that no message may go out.
    struct Step {
        char const* what;
        std::function<void()> edit;
        Journal sent;
    };
    // The number in an entry is the message and the rest its argument: "1 2" is message 1, the
    // loop mode, with PING_PONG as 2. The first step sets the gain to the 0.0 it already has and
    // still expects "6 0.000000".
    std::vector<Step> const steps = {
        {"gain unchanged", [&] { r->doSetGainDb(0.0); }, {"6 0.000000"}},
        {"gain", [&] { r->doSetGainDb(-12.5); }, {"6 -12.500000"}},
        {"ping pong", [&] { r->doSetLoopMode(mvr::core::LoopMode::PING_PONG); }, {"1 2"}},
        {"reverse", [&] { r->doSetReverse(true); }, {"2 true"}},
        {"keytrack", [&] { r->doSetKeytrack(0.5); }, {"3 0.500000"}},
        {"root key", [&] { r->doSetRootKey(127); }, {"4 127"}},
        {"fine tune", [&] { r->doSetFineTune(-3.25); }, {"5 -3.250000"}},
        {"sample start", [&] { r->doSetSampleStart(0.25); }, {"7 0.250000"}},
        {"sample end", [&] { r->doSetSampleEnd(1.5); }, {"8 1.500000"}},
        {"loop start", [&] { r->doSetLoopStart(0.5); }, {"9 0.500000"}},
        {"loop end", [&] { r->doSetLoopEnd(1.25); }, {"10 1.250000"}},
        {"crossfade", [&] { r->doSetLoopCrossfadeLength(0.125); }, {"11 0.125000"}},
        {"the file offset is only stored", [&] { r->doSetLocalPlaybackPathFileOffset(4096); }, {}},
        {"an empty path", [&] { r->doSetLocalPlaybackPath(String("")); }, {"0 null"}},
        // 200 would read back -56 from the 8-bit field.
        {"a root key beyond 127 is refused", [&] { r->doSetRootKey(200); }, {}},
        {"a root key below 0 is refused", [&] { r->doSetRootKey(-1); }, {}},
    };
    for (Step const& step : steps) {
        SCOPED_TRACE(step.what);
        // Drops what earlier steps left behind, so a message counts for the step that caused it.
        take();
        // The refused root keys print a line. It is captured and dropped here to keep the test
        // output readable; its exact text is checked in a test of its own.
        testing::internal::CaptureStderr();
        change(step.edit);
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(take(), step.sent);
    }
    // 127 comes from the accepted step. The later tries with 200 and -1 changed neither the model
    // nor the node.
    EXPECT_EQ(r->getRootKey(), 127);
    EXPECT_EQ(r->getLocalPlaybackPathFileOffset(), 4096);
    EXPECT_EQ(node->getRootKey(), 127);
    EXPECT_EQ(node->getLoopMode(), 2);
    EXPECT_TRUE(node->isReverse());
    // The node hands these out as float. -12.5 and -3.25 have exact binary forms, so comparing for
    // equality holds; a value such as 0.1 would need a tolerance.
    EXPECT_EQ(node->getGain(), -12.5f);
    EXPECT_EQ(node->getFineTune(), -3.25f);
    EXPECT_EQ(node->getKeytrack(), 0.5);
    EXPECT_EQ(node->getSampleStart(), 0.25);
    EXPECT_EQ(node->getSampleEnd(), 1.5);
    EXPECT_EQ(node->getLoopStart(), 0.5);
    EXPECT_EQ(node->getLoopEnd(), 1.25);
    EXPECT_EQ(node->getLoopCrossfadeLength(), 0.125);
    // The empty path sent "0 null", so the node holds no media reference, while the model still
    // stores the path as a string.
    EXPECT_EQ(node->getMediaRef(), nullptr);
    // The order matters: the last reference goes inside a change, idle() lets released things come
    // back to this thread, and only then can the pools be compared.
    change([&] { r = nullptr; });
    idle();
    expectPoolsBack();
}

// Checks the full text of the line, with the property's name, the refused value and both limits,
// and that the default 60 is kept.
TEST_F(SamplerTest, ARootKeyOutsideItsLimitsIsRefusedWithALine) {
    auto r = makeResource();
    testing::internal::CaptureStderr();
    change([&] { r->doSetRootKey(200); });
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Refused a change from the application: root_key 200 is outside 0 to 127\n");
    EXPECT_EQ(r->getRootKey(), 60);
}

// WAVE files made by sox, the real reader opening them through the media layer.
class SampleFileTest : public SamplerTest {
protected:
    // The files are made once for the suite and shared by its tests, so a test must not change
    // them. The directory is a static member because the suite hooks are static.
    static void SetUpTestSuite() {
        SamplerTest::SetUpTestSuite();
        sDir = new quenda_test::TemporaryDirectory();
        // 441 frames of a stereo 16-bit sine at 44.1 kHz; 480 frames of a mono 24-bit one at 48 kHz.
        sox("-r 44100 -c 2 -n -b 16 " + file("a.wav") + " synth 441s sine 440");
        // The "s" after the length makes sox count samples instead of seconds, so the expected
        // frame counts are exact. Both files last 10 ms: 441 / 44100 and 480 / 48000.
        sox("-r 48000 -c 1 -n -b 24 " + file("b.wav") + " synth 480s sine 1000");
        // a.wav again, after 1234 bytes of padding.
        std::ifstream in(file("a.wav"), std::ios::binary);
        std::string const bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // The WAVE header now starts at byte 1234, which the path "padded.wav?1234" has to name.
        // The stream is a temporary that closes at the end of the statement, so the file is
        // complete before a test opens it.
        std::ofstream(file("padded.wav"), std::ios::binary) << std::string(1234, 'p') << bytes;
    }
    static void TearDownTestSuite() {
        delete sDir;
        sDir = nullptr;
    }
    static std::string file(std::string const& name) { return sDir->file(name); }
    // A failed ASSERT leaves just this helper, so the setup goes on with the next file. The
    // messages of sox are hidden; the failure shows the arguments instead. The tests need sox on
    // the path.
    static void sox(std::string const& arguments) {
        ASSERT_EQ(std::system(("sox " + arguments + " 2>/dev/null").c_str()), 0) << arguments;
    }
    // Where the sample bytes of a file sox wrote start: after the "data" chunk's header.
    static int64_t soxDataStart(std::string const& name) {
        std::ifstream in(file(name), std::ios::binary);
        std::string const bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // The search starts after the 12 bytes of "RIFF", size and "WAVE". Adding 8 skips the
        // chunk's name and its 4-byte size: a "data" found at byte 36 gives 44. The place is
        // searched for because the chunks before it can differ in length. Without a data chunk the
        // result is -1.
        size_t const at = bytes.find("data", 12);
        return at == std::string::npos ? -1 : int64_t(at + 8);
    }
    // Gives null as soon as the reference or its item is missing, so a test can assert on the
    // result without checking the steps before it.
    static engine::SampleStream* streamOf(engine::MediaRef* ref) {
        return ref && ref->getItem() ? ref->getItem()->getSampleStream() : nullptr;
    }

    static quenda_test::TemporaryDirectory* sDir;
};

quenda_test::TemporaryDirectory* SampleFileTest::sDir = nullptr;

// Walks one node through several files. Each new path must send one message, open the right sample
// and let go of the one before; a broken offset and a missing file then show the two ways a path
// can fail.
TEST_F(SampleFileTest, APathNamesTheFileAndItsOffsetAndTheNodeSwapsReferences) {
    auto r = makeResource();
    auto* node = dynamic_cast<RecordingResourceNode*>(r->createEngineObjectNodeHierarchy());
    ASSERT_NE(node, nullptr);
    struct Case {
        std::string path;
        std::string file;
        uint64_t offset;
        unsigned channels;
        float rate;
        uint64_t frames;
        // The file sox wrote, whose sample bytes the reader must find.
        std::string written;
    };
    // A path without a suffix means offset 0, just as "?0" does. With "?1234" the suffix is cut
    // from the file name and becomes the item's offset, and the audio found must be that of a.wav.
    std::vector<Case> const cases = {
        {file("a.wav"), file("a.wav"), 0, 2, 44100.0f, 441, "a.wav"},
        {file("b.wav?0"), file("b.wav"), 0, 1, 48000.0f, 480, "b.wav"},
        {file("padded.wav?1234"), file("padded.wav"), 1234, 2, 44100.0f, 441, "a.wav"},
    };
    // A plain pointer on purpose: a counted reference would keep the replaced item loaded, and its
    // state could not become NOT_LOADED.
    engine::MediaItem* previous = nullptr;
    for (Case const& c : cases) {
        SCOPED_TRACE(c.path);
        take();
        change([&] { r->doSetLocalPlaybackPath(String(c.path.c_str())); });
        EXPECT_EQ(take(), Journal{"0 pointer"});
        engine::MediaRef* ref = node->getMediaRef();
        ASSERT_NE(ref, nullptr);
        EXPECT_EQ(modeltest::text(ref->getItem()->getFilename().getPath()), c.file);
        EXPECT_EQ(ref->getItem()->getFileOffset(), c.offset);
        engine::SampleStream* stream = streamOf(ref);
        ASSERT_NE(stream, nullptr);
        EXPECT_EQ(stream->getNumChannels(), c.channels);
        EXPECT_EQ(stream->getSampleRate(), c.rate);
        EXPECT_EQ(stream->getSampleLength(), c.frames);
        ASSERT_NE(stream->sampleFile(), nullptr);
        // Counted from the start of the file's own header, which the padding precedes.
        EXPECT_EQ(stream->sampleFile()->getDataStart(), soxDataStart(c.written));
        // The replaced reference went back to this thread and let its item go there.
        idle();
        // The first round has replaced nothing yet. From the second on, the item of the round
        // before must be unloaded, which holds only after the idle() above.
        if (previous != nullptr) {
            EXPECT_EQ(previous->getState(), engine::MediaItem::State::NOT_LOADED);
        }
        // Set after the check, so it names the item of the round just finished. After the loop it
        // is the item of padded.wav, which the failure cases below rely on.
        previous = ref->getItem();
    }
    // The model keeps the path as it was given, suffix included; the split into file and offset
    // shows only in the media item.
    EXPECT_EQ(modeltest::text(r->getLocalPlaybackPath()), file("padded.wav?1234"));

    // A broken offset is stored, reported, and sends nothing: the node keeps its sample.
    testing::internal::CaptureStderr();
    // "12ab" starts with digits but is not a number as a whole, so it must not be taken as offset
    // 12.
    change([&] { r->doSetLocalPlaybackPath(String((file("a.wav") + "?12ab").c_str())); });
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Refused the playback path of a sample (no valid byte offset): " + file("a.wav") + "?12ab\n");
    EXPECT_EQ(take(), Journal{});
    EXPECT_EQ(modeltest::text(r->getLocalPlaybackPath()), file("a.wav") + "?12ab");
    // Model and node now differ: the model stores the broken path, while the node still refers to
    // the item of padded.wav.
    ASSERT_NE(node->getMediaRef(), nullptr);
    EXPECT_EQ(node->getMediaRef()->getItem(), previous);

    // A file that cannot be loaded is reported and refers to nothing.
    testing::internal::CaptureStderr();
    // Other than a broken offset, a file that fails to load does send a message, with a null
    // reference. The node drops its sample, and the item that survived the broken path is unloaded
    // after idle().
    change([&] { r->doSetLocalPlaybackPath(String(file("missing.wav").c_str())); });
    EXPECT_NE(testing::internal::GetCapturedStderr().find("Could not load the audio file " + file("missing.wav")),
              std::string::npos);
    EXPECT_EQ(take(), Journal{"0 null"});
    EXPECT_EQ(node->getMediaRef(), nullptr);
    idle();
    EXPECT_EQ(previous->getState(), engine::MediaItem::State::NOT_LOADED);
    change([&] { r = nullptr; });
    idle();
    expectPoolsBack();
}

TEST_F(SampleFileTest, ANewNodeStartsWithTheStoredValuesAndADroppedReferenceIsReleased) {
    auto r = makeResource();
    change([&] {
        // Without a node the messages are dropped: the reference with its record.
        r->doSetLocalPlaybackPath(String(file("b.wav").c_str()));
        r->doSetRootKey(48);
        r->doSetLoopMode(mvr::core::LoopMode::LOOP);
        r->doSetGainDb(3.0);
    });
    EXPECT_EQ(take(), Journal{});
    // The item may be gone from the media manager or still be listed there; both are fine, as long
    // as a listed one is no longer loaded.
    if (auto* item = engine::MediaManager::findLoadedMediaItem(engine::Filename(file("b.wav").c_str()), 0)) {
        EXPECT_EQ(item->getState(), engine::MediaItem::State::NOT_LOADED);
    }
    auto* node = dynamic_cast<RecordingResourceNode*>(r->createEngineObjectNodeHierarchy());
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->getRootKey(), 48);
    EXPECT_EQ(node->getLoopMode(), 1);
    EXPECT_EQ(node->getGain(), 3.0f);
    // The reference made while there was no node was dropped, so this one was made from the stored
    // path when the node was created. Its 480 frames show that it is b.wav.
    ASSERT_NE(node->getMediaRef(), nullptr);
    EXPECT_EQ(streamOf(node->getMediaRef())->getSampleLength(), 480u);
    change([&] { r = nullptr; });
    idle();
    expectPoolsBack();
}

// ---- zones ----

TEST(MultisampleZoneModelTest, ANewZoneHoldsItsDefaultsAndItsKeysAreRequired) {
    // The comma operator runs registeredModel() first and then yields the class definition, so the
    // model is registered before the definition is used.
    auto* d = (modeltest::registeredModel(), mvr::core::MultisampleZoneClass::getInstance());
    auto z = modeltest::withDefaults<mvr::core::MultisampleZone>(d);
    ASSERT_NE(z, nullptr);
    EXPECT_EQ(z->getResource(), nullptr);
    std::vector<int32_t> const bounds = {z->getLowKey(),         z->getHighKey(),     z->getLowVelocity(),
                                         z->getHighVelocity(),   z->getLowSelect(),   z->getHighSelect(),
                                         z->getLowKeyCf(),       z->getHighKeyCf(),   z->getLowVelocityCf(),
                                         z->getHighVelocityCf(), z->getLowSelectCf(), z->getHighSelectCf()};
    // In the order of the getters above: the keys are both 0, the velocities run from 1 to 127,
    // the selects from 0 to 127, and the six crossfades are 0. The low velocity starts at 1
    // because 0 is outside its limits.
    EXPECT_EQ(bounds, (std::vector<int32_t>{0, 0, 1, 127, 0, 127, 0, 0, 0, 0, 0, 0}));
    EXPECT_FALSE(z->getIsMuted());
    EXPECT_EQ(z->getZoneLogic(), mvr::core::MultisampleZoneLogic::ALWAYS_PLAY);
    EXPECT_EQ(z->getZoneParameter1(), 0.0);
    EXPECT_EQ(z->getZoneParameter2(), 0.0);
    EXPECT_EQ(z->getZoneParameter3(), 0.0);
    EXPECT_TRUE(d->getLowKeyAttributeDefinition()->isRequired());
    EXPECT_TRUE(d->getHighKeyAttributeDefinition()->isRequired());
    EXPECT_FALSE(d->getLowVelocityAttributeDefinition()->isRequired());
}

// Checks the number and value of the messages, what is refused, and that model and node agree at
// the end. Muting is the exception: the model stores it and the node hears nothing.
TEST_F(SamplerTest, EveryZoneChangeButMutingSendsItsMessage) {
    auto z = makeZone();
    // A zone without a resource has a node that plays nothing.
    auto* node = dynamic_cast<RecordingZoneNode*>(z->createEngineObjectNodeHierarchy());
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->getResourceNode(), nullptr);
    struct Step {
        char const* what;
        std::function<void()> edit;
        Journal sent;
    };
    // The first twelve numbers are also the indexes of getBound(), so the order of the bounds is
    // shared by the messages and the node. Crossfades may go up to 128, one more than keys,
    // velocities and selects.
    std::vector<Step> const steps = {
        {"low key", [&] { z->doSetLowKey(12); }, {"0 12"}},
        {"high key", [&] { z->doSetHighKey(127); }, {"1 127"}},
        {"low velocity", [&] { z->doSetLowVelocity(2); }, {"2 2"}},
        {"high velocity", [&] { z->doSetHighVelocity(100); }, {"3 100"}},
        {"low select", [&] { z->doSetLowSelect(3); }, {"4 3"}},
        {"high select", [&] { z->doSetHighSelect(90); }, {"5 90"}},
        {"low key crossfade at its maximum", [&] { z->doSetLowKeyCf(128); }, {"6 128"}},
        {"high key crossfade", [&] { z->doSetHighKeyCf(7); }, {"7 7"}},
        {"low velocity crossfade", [&] { z->doSetLowVelocityCf(8); }, {"8 8"}},
        {"high velocity crossfade", [&] { z->doSetHighVelocityCf(9); }, {"9 9"}},
        {"low select crossfade", [&] { z->doSetLowSelectCf(10); }, {"10 10"}},
        {"high select crossfade", [&] { z->doSetHighSelectCf(11); }, {"11 11"}},
        {"round robin", [&] { z->doSetZoneLogic(mvr::core::MultisampleZoneLogic::ROUND_ROBIN); }, {"12 1"}},
        {"parameter 1", [&] { z->doSetZoneParameter1(-1.0); }, {"13 -1.000000"}},
        {"parameter 2 unchanged", [&] { z->doSetZoneParameter2(0.0); }, {"14 0.000000"}},
        {"parameter 3", [&] { z->doSetZoneParameter3(0.5); }, {"15 0.500000"}},
        {"muting is only stored", [&] { z->doSetIsMuted(true); }, {}},
        // Beyond the limits the narrow fields would wrap the values: refused.
        {"key beyond 127", [&] { z->doSetHighKey(128); }, {}},
        {"velocity 0", [&] { z->doSetLowVelocity(0); }, {}},
        {"crossfade beyond 128", [&] { z->doSetHighKeyCf(129); }, {}},
        {"negative select", [&] { z->doSetLowSelect(-1); }, {}},
    };
    for (Step const& step : steps) {
        SCOPED_TRACE(step.what);
        take();
        testing::internal::CaptureStderr();
        change(step.edit);
        std::string const err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(take(), step.sent);
        // An edit has to do one of two things: send its message silently, or be refused with a
        // line on stderr. For "velocity 0" nothing is sent, so the right side is false and the
        // error text must not be empty. Muting sends nothing either but is accepted, hence the
        // exception by name.
        EXPECT_EQ(err.empty(), !step.sent.empty() || std::string(step.what) == "muting is only stored");
    }
    // These are the last accepted values: the refused 128 left the high key at 127, and the
    // refused 129 left its crossfade at 7.
    EXPECT_EQ(z->getHighKey(), 127);
    EXPECT_EQ(z->getLowKeyCf(), 128);
    EXPECT_EQ(z->getHighKeyCf(), 7);
    EXPECT_TRUE(z->getIsMuted());
    for (int i = 0; i < MultisampleZoneNode::BOUND_COUNT; ++i) {
        // Listed by bound index, which equals the message number of the steps above. The array
        // must have BOUND_COUNT entries, since the loop reads that many.
        int32_t const expected[] = {12, 127, 2, 100, 3, 90, 128, 7, 8, 9, 10, 11};
        EXPECT_EQ(node->getBound(i), expected[i]) << i;
    }
    EXPECT_EQ(node->getZoneLogic(), 1);
    EXPECT_EQ(node->getZoneParameter(0), -1.0);
    EXPECT_EQ(node->getZoneParameter(2), 0.5);
    change([&] { z = nullptr; });
    idle();
    expectPoolsBack();
}

TEST_F(SamplerTest, AZoneResourceSendsItsNodeAndNoneSendsNull) {
    auto z = makeZone();
    auto* node = dynamic_cast<RecordingZoneNode*>(z->createEngineObjectNodeHierarchy());
    ASSERT_NE(node, nullptr);
    auto first = makeResource();
    // Kept as a plain pointer because the test gives up its own reference below. It is valid for
    // as long as the zone holds the resource.
    mvr::core::SingleSampleResource* held = first.get();
    ASSERT_FALSE(first->hasNode());
    change([&] { z->doSetResource(first.get()); });
    first = nullptr; // the zone owns it now
    EXPECT_EQ(take(), Journal{"16 node"});
    // Setting a resource on a zone that has a node also creates the resource's node, since the
    // message needs one to point to.
    ASSERT_TRUE(held->hasNode());
    EXPECT_EQ(node->getResourceNode(), held->getNode());
    EXPECT_EQ(z->getResource(), held);

    // The resource it holds: stored as it is, sent again.
    change([&] { z->doSetResource(held); });
    // The zone is the resource's owner at this point, so letting go of the old value before taking
    // the new one could destroy it. It has to stay, with the same node, and the message goes out
    // again.
    EXPECT_EQ(take(), Journal{"16 node"});
    EXPECT_EQ(node->getResourceNode(), held->getNode());

    // The engine's setter only asks the application.
    z->setResource(nullptr);
    // Nothing answers the request in this test, so the resource stays. The doSet methods are the
    // ones that carry a change out.
    EXPECT_EQ(z->getResource(), held);

    // The zone lets go of the resource here, and the test holds no reference of its own any more,
    // so held is not used after this.
    change([&] { z->doSetResource(nullptr); });
    EXPECT_EQ(take(), Journal{"16 null"});
    EXPECT_EQ(z->getResource(), nullptr);
    EXPECT_EQ(node->getResourceNode(), nullptr);
    idle();
    change([&] { z = nullptr; });
    idle();
    expectPoolsBack();
}

// Values set before a node exists send nothing. The node has to pick them up from the zone when it
// is created, with the defaults for whatever was not set.
TEST_F(SamplerTest, AZoneNodeStartsWithTheZonesValuesAndItsResourcesNode) {
    auto z = makeZone();
    auto resource = makeResource();
    change([&] {
        z->doSetLowKey(36);
        z->doSetHighKey(48);
        z->doSetHighSelectCf(5);
        z->doSetZoneParameter2(0.25);
        z->doSetZoneLogic(mvr::core::MultisampleZoneLogic::ROUND_ROBIN);
        z->doSetResource(resource.get());
    });
    EXPECT_EQ(take(), Journal{});
    auto* node = dynamic_cast<RecordingZoneNode*>(z->createEngineObjectNodeHierarchy());
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->getBound(0), 36);
    EXPECT_EQ(node->getBound(1), 48);
    // Indexes 2 and 3 are the velocities, which were left alone and so show the defaults 1 and
    // 127. Index 11 is the high select crossfade set above.
    EXPECT_EQ(node->getBound(2), 1);
    EXPECT_EQ(node->getBound(3), 127);
    EXPECT_EQ(node->getBound(11), 5);
    EXPECT_EQ(node->getZoneParameter(1), 0.25);
    EXPECT_EQ(node->getZoneLogic(), 1);
    ASSERT_NE(node->getResourceNode(), nullptr);
    // The resource had no node when it was set on the zone; creating the zone's hierarchy created
    // it as well.
    EXPECT_EQ(node->getResourceNode(), resource->getNode());
    // The test's reference goes first, so that the zone's teardown releases the resource too
    // before the pools are checked.
    resource = nullptr;
    change([&] { z = nullptr; });
    idle();
    expectPoolsBack();
}

// ---- multisample resources ----

TEST(MultisampleResourceModelTest, ANewResourceHasItsNameAndNoZones) {
    auto m =
        modeltest::withDefaults<mvr::core::MultisampleResource>(mvr::core::MultisampleResourceClass::getInstance());
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(modeltest::text(m->getName()), "Init");
    EXPECT_EQ(modeltest::text(m->getCategory()), "");
    EXPECT_EQ(modeltest::text(m->getCreator()), "");
    EXPECT_EQ(modeltest::text(m->getKeywords()), "");
    EXPECT_EQ(modeltest::text(m->getDescription()), "");
    EXPECT_EQ(m->getZoneCount(), 0u);
}

// The resource has its node from the start, so a change to the zone list is mirrored at once and
// leaves a journal entry.
class MultisampleTest : public SamplerTest {
protected:
    void SetUp() override {
        SamplerTest::SetUp();
        resource = makeWithDefaults<RecordingMultisample>(mvr::core::MultisampleResourceClass::getInstance(), &journal);
        node = dynamic_cast<RecordingMultisampleNode*>(resource->createEngineObjectNodeHierarchy());
        ASSERT_NE(node, nullptr);
    }
    void TearDown() override {
        // The resource is dropped and idle() run before the pools are checked, and the base
        // fixture is taken down last because change() and idle() belong to it.
        change([&] { resource = nullptr; });
        idle();
        expectPoolsBack();
        SamplerTest::TearDown();
    }
    // A new zone added at index; the zone's node messages are not of interest here.
    mvr::core::MultisampleZone* add(uint64_t index) {
        auto zone = modeltest::withDefaults<mvr::core::MultisampleZone>(mvr::core::MultisampleZoneClass::getInstance());
        change([&] { resource->doAddZone(zone.get(), index); });
        // The local reference ends here, and the list keeps the zone alive. The pointer is valid
        // until the zone is removed or the list is cleared.
        return zone.get();
    }
    // The zone nodes in the node's order, as the positions of their zones in the model.
    std::vector<uint64_t> nodeOrder() const {
        std::vector<uint64_t> order;
        for (size_t i = 0; i < node->getZoneNodeCount(); ++i) {
            auto const* zone = static_cast<mvr::core::MultisampleZone const*>(node->getZoneNodeAt(i)->getModelObject());
            // With both sides in the same order this gives 0, 1, 2 and so on; two swapped nodes
            // would give {1, 0}. A zone that has left the list would show up as the zone count.
            order.push_back(resource->getZoneIndex(zone));
        }
        return order;
    }

    SmartPtr<RecordingMultisample> resource;
    RecordingMultisampleNode* node = nullptr;
};

TEST_F(MultisampleTest, ZonesFollowTheListInOrder) {
    mvr::core::MultisampleZone* a = add(0);
    mvr::core::MultisampleZone* b = add(1);
    take();
    // Inserting at the front moves the others up, so the list is now c, a, b. Its single entry
    // "add 0 0" shows that the shift itself is not sent.
    mvr::core::MultisampleZone* c = add(0);
    EXPECT_EQ(take(), Journal{"add 0 0"});
    EXPECT_EQ(resource->getZoneIndex(c), 0u);
    EXPECT_EQ(resource->getZoneIndex(a), 1u);
    EXPECT_EQ(resource->getZoneIndex(b), 2u);
    EXPECT_EQ(nodeOrder(), (std::vector<uint64_t>{0, 1, 2}));
    EXPECT_TRUE(c->hasNode());

    // The removal reaches the node first, at the index the list held the zone at.
    change([&] { resource->doRemoveZone(a, 1, true); });
    EXPECT_EQ(take(), Journal{"remove 0 1"});
    EXPECT_EQ(resource->getZoneCount(), 2u);
    EXPECT_EQ(node->getZoneNodeCount(), 2u);
    // With a gone the list is c, b. The model and the node both closed the gap, so their positions
    // agree again.
    EXPECT_EQ(nodeOrder(), (std::vector<uint64_t>{0, 1}));
    idle();

    // A zone that is not in the list is at the count.
    auto foreign = modeltest::withDefaults<mvr::core::MultisampleZone>(mvr::core::MultisampleZoneClass::getInstance());
    // The count is one past the last valid index, so a caller has to compare the result with
    // getZoneCount() before using it as a position.
    EXPECT_EQ(resource->getZoneIndex(foreign.get()), 2u);

    // The texts never reach the node.
    change([&] { resource->doSetName(String("Piano")); });
    EXPECT_EQ(take(), Journal{});
    EXPECT_EQ(modeltest::text(resource->getName()), "Piano");

    // Clearing the list clears the node's zones too.
    change([&] { resource->doClearZones(); });
    // The node gets one call for the whole list and no removal per zone, in contrast to taking a
    // zone out by index.
    EXPECT_EQ(take(), Journal{"clear 0"});
    EXPECT_EQ(resource->getZoneCount(), 0u);
    EXPECT_EQ(node->getZoneNodeCount(), 0u);
    idle();
}

TEST_F(SamplerTest, AMultisampleNodeStartsWithTheZonesOfTheList) {
    auto resource =
        makeWithDefaults<RecordingMultisample>(mvr::core::MultisampleResourceClass::getInstance(), &journal);
    auto first = makeZone();
    auto second = makeZone();
    // The list goes through second, first; then first; then second, first; then empty; and ends as
    // first, second. The test's own references keep both zones alive while they are out of the
    // list.
    change([&] {
        resource->doAddZone(first.get(), 0);
        resource->doAddZone(second.get(), 0);
        // Without the resource's node nothing is queued.
        resource->doRemoveZone(second.get(), 0, false);
        resource->doAddZone(second.get(), 0);
        resource->doClearZones();
        resource->doAddZone(first.get(), 0);
        resource->doAddZone(second.get(), 1);
    });
    EXPECT_EQ(take(), Journal{});
    EXPECT_FALSE(first->hasNode());
    auto* node = dynamic_cast<RecordingMultisampleNode*>(resource->createEngineObjectNodeHierarchy());
    ASSERT_NE(node, nullptr);
    // The new node is filled through addChildNode() in list order, the same path that later
    // additions take. Nothing of the earlier removal and clearing appears, just the final list.
    EXPECT_EQ(take(), (Journal{"add 0 0", "add 0 1"}));
    ASSERT_EQ(node->getZoneNodeCount(), 2u);
    EXPECT_EQ(node->getZoneNodeAt(0), first->getNode());
    EXPECT_EQ(node->getZoneNodeAt(1), second->getNode());
    // Dropping these leaves the zones to the resource, so that releasing it frees them as well
    // before the pools are checked.
    first = nullptr;
    second = nullptr;
    change([&] { resource = nullptr; });
    idle();
    expectPoolsBack();
}

// ---- drum pads ----

// Hears the announced changes of one-to-one relationships.
class RelationshipLog : public pindra::core::ModelChangeListener {
public:
    explicit RelationshipLog(int* count) : mCount(count) { allocatedOnStack(); }
    void aboutToChangeOneToOneRelationship(pindra::core::OneToOneRelationship*, pindra::core::ModelObject*,
                                           bool) override {
        ++*mCount;
    }
    void aboutToInsertItem(pindra::core::OneToManyRelationship*, pindra::core::ModelObject*, unsigned long) override {}
    void aboutToRemoveItem(pindra::core::OneToManyRelationship*, pindra::core::ModelObject*, unsigned long,
                           bool) override {}
    void aboutToRemoveAllItems(pindra::core::OneToManyRelationship*) override {}

private:
    int* mCount;
};

// Covers the three rules of a pad: setting the chain it already has announces nothing, the note
// cannot be changed afterwards, and the chain is shared and not owned.
TEST(DrumPadModelTest, ANewPadHoldsNothingAndItsNoteIsFixed) {
    modeltest::registeredModel();
    auto* d = mvr::core::DrumPadClass::getInstance();
    auto pad = modeltest::withDefaults<mvr::core::DrumPadBase>(d);
    ASSERT_NE(pad, nullptr);
    EXPECT_EQ(pad->getPlayNote(), 0);
    EXPECT_FALSE(pad->getIsDroppingOnto());
    EXPECT_EQ(pad->getDrumDeviceChain(), nullptr);

    auto chain =
        modeltest::withDefaults<mvr::core::NestedDeviceChain>(mvr::core::NestedDeviceChainClass::getInstance());
    int announced = 0;
    RelationshipLog log(&announced);
    pad->addModelChangeListener(&log);
    pad->doSetDrumDeviceChain(chain.get());
    EXPECT_EQ(announced, 1);
    pad->doSetDrumDeviceChain(chain.get());
    // Still 1, so the second call was recognised as no change. The sampler's resource setters
    // differ: they send again for an equal value.
    EXPECT_EQ(announced, 1);
    // The listener is a local that the pad knows by address, so it is taken off while both still
    // exist.
    pad->removeModelChangeListener(&log);
    EXPECT_EQ(pad->getDrumDeviceChain(), chain.get());

    testing::internal::CaptureStderr();
    // Goes through the attribute's definition. 36 would be an ordinary key; it is turned down
    // because the note is fixed, not because of its value.
    d->getPlayNoteAttributeDefinition()->doSetValue(pad.get(), 36);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("The value of the play_note attribute cannot be changed"),
              std::string::npos);
    EXPECT_EQ(pad->getPlayNote(), 0);

    // The pad shares its chain: its reference goes with the pad, the chain stays.
    int32_t const held = chain->getRefCount();
    pad = nullptr;
    // Exactly one less: the pad held one reference and gave it back, and the chain lives on
    // through the test's own.
    EXPECT_EQ(chain->getRefCount(), held - 1);
}

TEST(DrumPadModelTest, OnlyTheChainTheNoteAndTheChokeKeysAreWritten) {
    modeltest::registeredModel();
    struct Row {
        pindra::core::ClassDefinition* definition;
        char const* member;
        bool written;
    };
    Row const rows[] = {
        {mvr::core::DrumPadsClass::getInstance(), "drum_pads", false},
        {mvr::core::DrumPadsClass::getInstance(), "preview_note_player", false},
        {mvr::core::DrumPadsClass::getInstance(), "note_observer", false},
        {mvr::core::DrumPadsClass::getInstance(), "chokes", false},
        {mvr::core::DrumPadClass::getInstance(), "drum_device_chain", true},
        {mvr::core::DrumPadClass::getInstance(), "play_note", true},
        {mvr::core::DrumPadClass::getInstance(), "is_dropping_onto", false},
        {mvr::core::DrumChokeClass::getInstance(), "src_key", true},
        {mvr::core::DrumChokeClass::getInstance(), "dst_key", true},
    };
    for (Row const& row : rows) {
        SCOPED_TRACE(row.member);
        // Looked up by the name in the definition, so a renamed member ends the test at the check
        // below and is not silently skipped.
        auto* property = row.definition->getPropertyDefinition(String(row.member));
        ASSERT_NE(property, nullptr);
        // A member is left out of files exactly when it is transient, hence the negation. Of the
        // pad collection nothing in the table is written, not even its chokes, although the keys
        // of a choke are.
        EXPECT_EQ(property->isTransient(), !row.written);
    }
}

class RecordingPadsNode : public mvr::core::DrumPadsNode {
public:
    // The choke list is computed from the model and passed to the base constructor, so a new node
    // has it before any message arrives.
    RecordingPadsNode(mvr::core::DrumPads const* pads, Journal* journal)
        : DrumPadsNode(pads, pads->computeChokeTargets()), mJournal(journal) {}
    void onMessage(unsigned int message, engine::Arguments const* arguments) override {
        // Records just the number. The list that came with the message is read from the node
        // through atNode().
        mJournal->push_back(std::to_string(message));
        DrumPadsNode::onMessage(message, arguments);
    }

private:
    Journal* mJournal;
};

using RecordingPads = Recording<mvr::core::DrumPads, RecordingPadsNode>;

using Pairs = std::vector<std::pair<uint8_t, uint8_t>>;

// The pads get no node here, so a test decides whether its chokes are added before the node exists
// or after. A test must create the node before it calls atNode().
class DrumPadsTest : public SamplerTest {
protected:
    void SetUp() override {
        SamplerTest::SetUp();
        pads = componenttest::makeJournaling<RecordingPads>(&journal);
    }
    void TearDown() override {
        change([&] { pads = nullptr; });
        idle();
        expectPoolsBack();
        SamplerTest::TearDown();
    }
    mvr::core::DrumChoke* addChoke(int32_t src, int32_t dst, uint64_t index) {
        auto choke = modeltest::withDefaults<mvr::core::DrumChoke>(mvr::core::DrumChokeClass::getInstance());
        // The keys are set before the choke joins the list. The addition then sends one message
        // with the finished pair; set afterwards, each key would send a list of its own.
        choke->doSetSrcKey(src);
        choke->doSetDstKey(dst);
        change([&] { pads->doAddChoke(choke.get(), index); });
        return choke.get();
    }
    // Returns a copy of the pairs, which stays valid when a later change replaces the node's list.
    // The pads must have a node by then.
    Pairs atNode() const { return static_cast<mvr::core::DrumPadsNode*>(pads->getNode())->getChokeTargets()->pairs; }

    // The node builds its note merge for the engine.
    engine::test::TestEngine engine{256};
    // Declared after the engine and so destroyed before it; TearDown has normally released the
    // pads earlier still.
    SmartPtr<RecordingPads> pads;
};

TEST_F(DrumPadsTest, TheNodeKeepsTheChokesAsASortedListOfKeyPairs) {
    ASSERT_NE(pads->createEngineObjectNodeHierarchy(), nullptr);
    EXPECT_EQ(atNode(), Pairs{});
    mvr::core::DrumChoke* first = addChoke(36, 38, 0);
    EXPECT_EQ(take(), Journal{"2"});
    addChoke(36, 37, 1);
    EXPECT_EQ(take(), Journal{"2"});
    // Sorted by source key and then by destination key: 36 to 37 comes first although it was added
    // second.
    EXPECT_EQ(atNode(), (Pairs{{36, 37}, {36, 38}}));
    // The replaced lists came back to this thread.
    idle();

    struct Step {
        char const* what;
        std::function<void()> edit;
        Pairs list;
    };
    // In the model the order is still that of the insertions, so index 1 is the choke from 36 to
    // 37.
    mvr::core::DrumChoke* second = pads->getChokeAt(1);
    // The steps build on each other, and a list is the complete state after its step. Removing the
    // first choke takes away one of the two equal pairs and leaves the other. The choke with key
    // 300 stays in the model the whole time but is missing from the lists, until clearing removes
    // it as well.
    std::vector<Step> const steps = {
        {"a listed choke's source key", [&] { first->doSetSrcKey(35); }, {{35, 38}, {36, 37}}},
        {"a listed choke's destination key", [&] { second->doSetDstKey(42); }, {{35, 38}, {36, 42}}},
        {"an equal pair stays a duplicate", [&] { addChoke(35, 38, 2); }, {{35, 38}, {35, 38}, {36, 42}}},
        // The low 8 bits would choke key 44.
        {"a key beyond 127 is left out", [&] { addChoke(300, 38, 3); }, {{35, 38}, {35, 38}, {36, 42}}},
        {"a removal", [&] { pads->doRemoveChoke(first, 0, true); }, {{35, 38}, {36, 42}}},
        {"clearing", [&] { pads->doClearChokes(); }, {}},
    };
    for (Step const& step : steps) {
        SCOPED_TRACE(step.what);
        take();
        // The choke with key 300 is reported on stderr when the list is built. The line is dropped
        // here; the next test checks the text of such a report.
        testing::internal::CaptureStderr();
        change(step.edit);
        testing::internal::GetCapturedStderr();
        // One message per edit, also when the result is the same as before: leaving out key 300
        // still sends the unchanged list.
        EXPECT_EQ(take(), Journal{"2"});
        EXPECT_EQ(atNode(), step.list);
        idle();
    }
}

TEST_F(DrumPadsTest, ANewNodeStartsWithTheListAndAForeignChokeIsAtTheCount) {
    addChoke(40, 41, 0);
    addChoke(38, 39, 0);
    // No node yet: nothing sent, nothing kept.
    EXPECT_EQ(take(), Journal{});
    ASSERT_NE(pads->createEngineObjectNodeHierarchy(), nullptr);
    // No message has arrived, so this list came in through the node's constructor.
    EXPECT_EQ(atNode(), (Pairs{{38, 39}, {40, 41}}));
    auto foreign = modeltest::withDefaults<mvr::core::DrumChoke>(mvr::core::DrumChokeClass::getInstance());
    EXPECT_EQ(pads->getChokeIndex(foreign.get()), 2u);
    // A choke outside the list changes nothing at the node.
    change([&] { foreign->doSetSrcKey(1); });
    // The keys of a listed choke do reach the node, as the test above shows; this one belongs to
    // no pads and so has no list to rebuild.
    EXPECT_EQ(take(), Journal{});
    testing::internal::CaptureStderr();
    addChoke(-1, 39, 0);
    // Compared as a whole, so the line must appear exactly once. It names the key at fault, its
    // value and the limits.
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Left a choke out of the drum pads' choke list: src_key -1 is outside 0 to 127\n");
    // The choke was added to the model at index 0, yet the node's pairs are the same two as
    // before.
    EXPECT_EQ(atNode(), (Pairs{{38, 39}, {40, 41}}));
}

} // namespace
