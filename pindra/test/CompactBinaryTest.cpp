#include "base/core/FileSystem.h"
#include "base/core/OutputStream.h"
#include "pindra/core/BadObjectReferenceException.h"
#include "pindra/core/CannotReadAbstractObjectException.h"
#include "pindra/core/CompactBinaryObjectInput.h"
#include "pindra/core/CompactBinaryObjectOutput.h"
#include "pindra/core/CompactBinarySerializationFormat.h"
#include "pindra/core/CoreModuleDefinition.h"
#include "pindra/core/InvalidNumberOfObjectsInOneToManyRelationshipException.h"
#include "pindra/core/NullValueNotAllowedException.h"
#include "pindra/core/ReadInfo.h"
#include "pindra/core/UnexpectedObjectTypeException.h"
#include "pindra/core/UnknownClassIDException.h"
#include "pindra/core/UnknownClassNameException.h"
#include "pindra/io/TypeIdentifier.h"
#include "pindra/test/RingModule.h"
#include "pindra/test/TestModelFixture.h"
#include "pindra/test/TestObjectsFixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using base::core::SmartPtr;
using base::core::String;
using pindra::core::CompactBinaryObjectInput;
using pindra::core::CompactBinaryObjectOutput;
using pindra::core::ModelObject;
using pindra::core::ReadOptions;
using pindra::core::WriteOptions;
using pindra::io::SerializationException;
using testmodel::Node;
using testmodel::NodeBase;
using testmodel::NodeClass;

namespace {

// Assembles input bytes: markers and numbers as int32, binary strings, single bytes.
class Bytes {
public:
    Bytes& i32(int64_t value) {
        auto v = static_cast<uint32_t>(value);
        for (int shift = 24; shift >= 0; shift -= 8)
            mBytes.push_back(static_cast<unsigned char>(v >> shift));
        return *this;
    }
    Bytes& str(std::string const& ascii) {
        i32(static_cast<int64_t>(ascii.size()));
        mBytes.insert(mBytes.end(), ascii.begin(), ascii.end());
        return *this;
    }
    Bytes& u8(unsigned value) {
        mBytes.push_back(static_cast<unsigned char>(value));
        return *this;
    }
    Bytes& append(std::vector<unsigned char> const& more) {
        mBytes.insert(mBytes.end(), more.begin(), more.end());
        return *this;
    }
    // A node without members of its own set: label, two flags, no children, link, attachment, clips,
    // favourite.
    Bytes& node(std::string const& label) { return i32(1021).str(label).u8(0).u8(0).i32(3).i32(0).i32(0).i32(3).i32(0); }
    std::vector<unsigned char> const& get() const { return mBytes; }

private:
    std::vector<unsigned char> mBytes;
};

std::vector<unsigned char> written(std::function<void(CompactBinaryObjectOutput&)> const& write) {
    std::vector<unsigned char> bytes;
    SmartPtr<base::core::VectorOutputStream> stream(new base::core::VectorOutputStream(&bytes));
    SmartPtr<CompactBinaryObjectOutput> output(new CompactBinaryObjectOutput(stream.get()));
    write(*output);
    return bytes;
}

struct EncodingCase {
    char const* what;
    std::function<void(CompactBinaryObjectOutput&)> write;
    char const* bytes;
};

} // namespace

TEST_F(ObjectModelTest, EveryPrimitiveHasItsByteForm) {
    std::vector<bool> const tenBools = {true, false, true, false, false, false, false, false, true, true};
    std::vector<bool> const nineBools = {true, true, true, true, true, true, true, true, true};
    std::vector<short> const shorts = {1, -2};
    std::vector<int32_t> const ints = {0x01020304};
    std::vector<int64_t> const longs = {-1};
    std::vector<float> const floats = {1.0f};
    std::vector<double> const doubles = {1.0};
    std::vector<String> const strings = {String("ab"), String("")};
    std::vector<unsigned char> const bytes = {0xFF, 0x00};
    std::vector<EncodingCase> const cases = {
        {"bool[10]", [&](auto& o) { o.writeBoolArray(&tenBools); }, "00 00 00 0A A0 C0"},
        {"bool[9]", [&](auto& o) { o.writeBoolArray(&nineBools); }, "00 00 00 09 FF 80"},
        {"empty bool[]", [](auto& o) { std::vector<bool> e; o.writeBoolArray(&e); }, "00 00 00 00"},
        {"empty byte[]", [](auto& o) { std::vector<unsigned char> e; o.writeByteArray(&e); }, "00 00 00 00"},
        {"empty int16[]", [](auto& o) { std::vector<short> e; o.writeInt16Array(&e); }, "00 00 00 00"},
        {"empty int32[]", [](auto& o) { std::vector<int32_t> e; o.writeInt32Array(&e); }, "00 00 00 00"},
        {"empty int64[]", [](auto& o) { std::vector<int64_t> e; o.writeInt64Array(&e); }, "00 00 00 00"},
        {"empty float[]", [](auto& o) { std::vector<float> e; o.writeFloatArray(&e); }, "00 00 00 00"},
        {"empty double[]", [](auto& o) { std::vector<double> e; o.writeDoubleArray(&e); }, "00 00 00 00"},
        {"empty string[]", [](auto& o) { std::vector<String> e; o.writeStringArray(&e); }, "00 00 00 00"},
        {"byte[]", [&](auto& o) { o.writeByteArray(&bytes); }, "00 00 00 02 FF 00"},
        {"int16[]", [&](auto& o) { o.writeInt16Array(&shorts); }, "00 00 00 02 00 01 FF FE"},
        {"int32[]", [&](auto& o) { o.writeInt32Array(&ints); }, "00 00 00 01 01 02 03 04"},
        {"int64[]", [&](auto& o) { o.writeInt64Array(&longs); }, "00 00 00 01 FF FF FF FF FF FF FF FF"},
        {"float[]", [&](auto& o) { o.writeFloatArray(&floats); }, "00 00 00 01 3F 80 00 00"},
        {"double[]", [&](auto& o) { o.writeDoubleArray(&doubles); }, "00 00 00 01 3F F0 00 00 00 00 00 00"},
        {"string[]", [&](auto& o) { o.writeStringArray(&strings); }, "00 00 00 02 00 00 00 02 61 62 00 00 00 00"},
        {"byte", [](auto& o) { o.writeByte(-1); }, "FF"},
        {"int16", [](auto& o) { o.writeInt16(0x0102); }, "01 02"},
        {"int32", [](auto& o) { o.writeInt32(-2); }, "FF FF FF FE"},
        {"int64", [](auto& o) { o.writeInt64(0x0102030405060708LL); }, "01 02 03 04 05 06 07 08"},
        {"bool", [](auto& o) { o.writeBoolean(true); o.writeBoolean(false); }, "01 00"},
        {"float", [](auto& o) { o.writeFloat(-2.0f); }, "C0 00 00 00"},
        {"double", [](auto& o) { o.writeDouble(0.5); }, "3F E0 00 00 00 00 00 00"},
        {"string", [](auto& o) { o.writeString(String("Hi")); }, "00 00 00 02 48 69"},
        {"UUID", [](auto& o) { o.writeUUID(base::core::UUID(String("00112233-4455-6677-8899-aabbccddeeff"))); },
         "00 11 22 33 44 55 66 77 88 99 AA BB CC DD EE FF"},
        {"null", [](auto& o) { o.writeNullValue(); }, "00 00 00 00"},
        {"reference", [](auto& o) { o.writeObjectReference(40000); }, "00 00 00 01 00 00 9C 40"},
        {"external reference", [](auto& o) { o.writeExternalObjectReference(String("k")); }, "00 00 00 02 00 00 00 01 6B"},
        {"header by id", [](auto& o) { o.writeObjectBegin(300, String("m.c")); o.writeObjectEnd(); }, "00 00 01 2C"},
        {"header by name", [](auto& o) { o.writeObjectBegin(0, String("m.c")); o.writeObjectEnd(); },
         "00 00 00 04 00 00 00 03 6D 2E 63"},
        {"empty list", [](auto& o) { o.writeObjectListBegin(); o.writeObjectListEnd(); }, "00 00 00 03"},
        {"properties", [](auto& o) { o.writePropertyBegin(String("p"), 7); o.writePropertyEnd(); }, ""},
        {"map", [](auto& o) {
             o.writeStringToObjectMapBegin();
             o.writeStringToObjectMapKey(String("a"));
             o.writeObjectBegin(301, String());
             o.writeObjectEnd();
             o.writeStringToObjectMapEnd();
         }, "01 00 00 00 01 61 00 00 01 2D 00"},
    };
    for (EncodingCase const& c : cases)
        EXPECT_EQ(hex(written(c.write)), c.bytes) << c.what;
}

TEST_F(ObjectModelTest, TheWorkedExampleIsTwentyFourBytesAndReadsBackAsOneObjectHeldTwice) {
    SmartPtr<ModelObject> root(testmodel::ExampleRootClass::getInstance()->allocate());
    SmartPtr<ModelObject> item(testmodel::ExampleItemClass::getInstance()->allocate());
    static_cast<testmodel::ExampleRootBase*>(root.get())->initForTest(5, {item.get()}, item.get());

    std::vector<unsigned char> bytes = encode(root.get());
    EXPECT_EQ(hex(bytes), "00 00 01 2C 00 00 00 05 00 00 01 2D 00 00 00 03 00 00 00 01 00 00 00 02");

    SmartPtr<ModelObject> read = decode(bytes);
    auto* copy = dynamic_cast<testmodel::ExampleRootBase*>(read.get());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getCount(), 5);
    ASSERT_EQ(copy->getItemCount(), 1u);
    EXPECT_EQ(copy->getFirst(), copy->getItemAt(0));
    EXPECT_EQ(copy->getItemAt(0)->getParent(), copy);
}

TEST_F(ObjectModelTest, AClassWithoutIdIsWrittenAndReadByItsFullName) {
    testmodel::AnonymousClass* anonymous = testmodel::AnonymousClass::getInstance();
    SmartPtr<ModelObject> object(anonymous->allocate());
    anonymous->getAttributeDefinition(String("value"))->initWithDefaultInitialValue(object.get());
    static_cast<pindra::core::Int32AttributeDefinition*>(anonymous->getAttributeDefinition(4890))
        ->initValue(object.get(), 7);

    std::vector<unsigned char> bytes = encode(object.get());
    std::vector<unsigned char> expected = Bytes().i32(4).str("test_objects.anonymous").i32(7).get();
    EXPECT_EQ(hex(bytes), hex(expected));

    SmartPtr<ModelObject> read = decode(bytes);
    ASSERT_EQ(read->getDefinition(), anonymous);
    EXPECT_EQ(static_cast<testmodel::AnonymousBase*>(read.get())->getValue(), 7);
}

TEST_F(ObjectModelTest, AUniqueObjectWritesItsUUIDsAsSixteenBytesInCanonicalOrder) {
    SmartPtr<ModelObject> clip = testmodel::ClipClass::getInstance()->newInstance();
    auto* clipBase = static_cast<testmodel::ClipBase*>(clip.get());
    clipBase->setUUID(base::core::UUID(String("00112233-4455-6677-8899-aabbccddeeff")));
    testmodel::ClipClass::getInstance()->getSourceIdAttributeDefinition()->initValue(
        clip.get(), base::core::UUID(String("ffeeddcc-bbaa-9988-7766-554433221100")));

    EXPECT_EQ(hex(encode(clip.get())), "00 00 03 EC "
                                       "00 11 22 33 44 55 66 77 88 99 AA BB CC DD EE FF "
                                       "00 00 00 00 00 00 00 00 "
                                       "FF EE DD CC BB AA 99 88 77 66 55 44 33 22 11 00");

    SmartPtr<ModelObject> read = decode(encode(clip.get()));
    auto* copy = static_cast<testmodel::ClipBase*>(read.get());
    EXPECT_EQ(copy->getUUID().asString().getStdString(), "00112233-4455-6677-8899-aabbccddeeff");
    EXPECT_EQ(copy->getSourceId().asString().getStdString(), "ffeeddcc-bbaa-9988-7766-554433221100");
}

namespace {

SmartPtr<testmodel::Track> makeTrack() {
    testmodel::TrackClass* c = testmodel::TrackClass::getInstance();
    SmartPtr<testmodel::Track> track(static_cast<testmodel::Track*>(c->allocate()));
    track->afterAllocation();
    for (pindra::core::PropertyDefinition* property : c->getPropertyDefinitions())
        property->initWithDefaultInitialValue(track.get());
    c->getPitchBendRangeUpAttributeDefinition()->initValue(track.get(), 12);
    c->getNameAttributeDefinition()->initValue(track.get(), String("Bass \u00e9\u4e2d"));
    c->getCodeAttributeDefinition()->initValue(track.get(), String("B1"));
    c->getArmAttributeDefinition()->initValue(track.get(), true);
    c->getVolumeAttributeDefinition()->initValue(track.get(), 0.25);
    c->getPanAttributeDefinition()->initValue(track.get(), -0.5f);
    c->getLengthAttributeDefinition()->initValue(track.get(), 1LL << 40);
    c->getShadeAttributeDefinition()->initValue(track.get(), testmodel::Shade::CYCLIC);
    c->getFadeAttributeDefinition()->initValue(track.get(), testmodel::Shade::LIGHT);
    c->getScratchAttributeDefinition()->initValue(track.get(), 9);
    track->initId(42);
    return track;
}

} // namespace

TEST_F(ObjectModelTest, DefaultWritesReadBackWithTheirTransientPropertiesAtTheirDefaults) {
    SmartPtr<testmodel::Track> track = makeTrack();
    std::vector<unsigned char> bytes = encode(track.get());
    // Header, then the nine properties that are not transient, in definition order; the name has
    // characters beyond ASCII and goes as UTF-16.
    EXPECT_EQ(bytes.size(), 4u + 4 + (4 + 2 * 7) + (4 + 2) + 1 + 8 + 4 + 8 + 4 + 4);

    SmartPtr<ModelObject> read = decode(bytes, ReadOptions::NON_TRANSIENT_PROPERTIES);
    auto* copy = static_cast<testmodel::Track*>(read.get());
    EXPECT_EQ(copy->getPitchBendRangeUp(), 12);
    EXPECT_EQ(copy->getName(), String("Bass \u00e9\u4e2d"));
    EXPECT_EQ(copy->getCode(), String("B1"));
    EXPECT_TRUE(copy->isArm());
    EXPECT_EQ(copy->getVolume(), 0.25);
    EXPECT_EQ(copy->getPan(), -0.5f);
    EXPECT_EQ(copy->getLength(), 1LL << 40);
    EXPECT_EQ(copy->getShade(), testmodel::Shade::CYCLIC);
    EXPECT_EQ(copy->getFade(), testmodel::Shade::LIGHT);
    EXPECT_EQ(copy->getScratch(), 0);
    EXPECT_EQ(copy->getManagedObjectId(), 0);

    // With every property on both sides the transient ones travel too, the id first.
    std::vector<unsigned char> all = encode(track.get(), WriteOptions::ALL_PROPERTIES);
    EXPECT_EQ(hex(std::vector<unsigned char>(all.begin(), all.begin() + 8)), "00 00 03 E9 00 00 00 2A");
    SmartPtr<ModelObject> full = decode(all, ReadOptions::ALL_PROPERTIES);
    EXPECT_EQ(static_cast<testmodel::Track*>(full.get())->getScratch(), 9);
    EXPECT_EQ(full->getManagedObjectId(), 42);
}

// A filter of the caller's own (not one of the two standard ones) decides what the positional bytes
// carry: here the label is left out, so the byte after the header is the first flag.
TEST_F(ObjectModelTest, AReaderWithAFilterOfItsOwnTakesOnlyWhatItAdmits) {
    auto withoutLabel = [](pindra::core::PropertyDefinition const* property) {
        return !property->isTransient() && property->getName() != String("label");
    };
    SmartPtr<ReadOptions> options(new ReadOptions(withoutLabel));
    std::vector<unsigned char> const bytes = Bytes().i32(1021).u8(1).u8(0).i32(3).i32(0).i32(0).i32(3).i32(0).get();
    SmartPtr<ModelObject> read = decode(bytes, options.get());
    auto* node = static_cast<Node*>(read.get());
    EXPECT_EQ(node->getLabel(), String(""));
    EXPECT_TRUE(node->isNotifies());
    EXPECT_FALSE(node->isWantsRemovals());
    EXPECT_EQ(node->getChildCount(), 0u);
    EXPECT_EQ(node->getAttachment(), nullptr);
}

TEST_F(ObjectModelTest, ArraysOfEveryKindRoundTripAndATransientArrayIsNotWritten) {
    testmodel::SampleDataClass* c = testmodel::SampleDataClass::getInstance();
    SmartPtr<ModelObject> data(c->allocate());
    *c->getFlagsAttributeDefinition()->getFieldPointer(data.get()) = {true, false, true, false, false,
                                                                       false, false, false, true, true};
    *c->getBytesAttributeDefinition()->getFieldPointer(data.get()) = {0, 255, 7};
    *c->getShortsAttributeDefinition()->getFieldPointer(data.get()) = {-32768, 32767};
    *c->getIntsAttributeDefinition()->getFieldPointer(data.get()) = {1, -1, 2147483647};
    *c->getLongsAttributeDefinition()->getFieldPointer(data.get()) = {-(1LL << 62)};
    *c->getFloatsAttributeDefinition()->getFieldPointer(data.get()) = {0.5f, -0.0f};
    *c->getDoublesAttributeDefinition()->getFieldPointer(data.get()) = {3.25};
    *c->getNamesAttributeDefinition()->getFieldPointer(data.get()) = {String("a"), String("\u00fc\u00df")};
    *c->getCacheAttributeDefinition()->getFieldPointer(data.get()) = {5, 6};

    std::vector<unsigned char> bytes = encode(data.get());
    std::vector<unsigned char> expectedStart = Bytes().i32(1020).i32(10).u8(0xA0).u8(0xC0).i32(3).get();
    EXPECT_EQ(hex(std::vector<unsigned char>(bytes.begin(), bytes.begin() + 14)), hex(expectedStart));

    SmartPtr<ModelObject> read = decode(bytes);
    auto* copy = static_cast<testmodel::SampleDataBase*>(read.get());
    auto* source = static_cast<testmodel::SampleDataBase*>(data.get());
    EXPECT_EQ(copy->getFlags(), source->getFlags());
    EXPECT_EQ(copy->getBytes(), source->getBytes());
    EXPECT_EQ(copy->getShorts(), source->getShorts());
    EXPECT_EQ(copy->getInts(), source->getInts());
    EXPECT_EQ(copy->getLongs(), source->getLongs());
    EXPECT_EQ(copy->getFloats(), source->getFloats());
    EXPECT_EQ(copy->getDoubles(), source->getDoubles());
    EXPECT_EQ(copy->getNames(), source->getNames());
    EXPECT_TRUE(copy->getCache().empty());

    // An object with every array empty: eight counts of 0 after the header.
    SmartPtr<ModelObject> empty(c->allocate());
    std::vector<unsigned char> emptyBytes = encode(empty.get());
    EXPECT_EQ(emptyBytes.size(), 4u + 8 * 4);
    EXPECT_EQ(hex(emptyBytes), "00 00 03 FC " + hex(std::vector<unsigned char>(32, 0)));
}

namespace {

// root(label "root", notifies)
//   children: a (link -> root), b (attachment: c, clips: [clip], favourite -> the clip, link -> a)
SmartPtr<Node> makeTree(std::vector<SmartPtr<ModelObject>>& keep) {
    SmartPtr<Node> root = ObjectModelTest::makeNode("root", true);
    SmartPtr<Node> a = ObjectModelTest::makeNode("a");
    SmartPtr<Node> b = ObjectModelTest::makeNode("b", false, true);
    SmartPtr<Node> c = ObjectModelTest::makeNode("c");
    root->addChild(a.get(), 0);
    root->addChild(b.get(), 1);
    a->setLink(root.get());
    b->setAttachment(c.get());
    b->setLink(a.get());
    SmartPtr<ModelObject> clip = testmodel::ClipClass::getInstance()->newInstance();
    NodeClass* nodeClass = NodeClass::getInstance();
    auto* clips = static_cast<std::vector<SmartPtr<ModelObject>>*>(
        nodeClass->getClipsRelationshipDefinition()->getFieldPointer(b.get()));
    nodeClass->getClipsRelationshipDefinition()->addInitItem(b.get(), clips, clip.get());
    nodeClass->getFavouriteRelationshipDefinition()->initValue(b.get(), clip.get());
    keep = {a, b, c, clip};
    return root;
}

} // namespace

TEST_F(ObjectModelTest, ATreeRoundTripsWithItsReferencesAndWritesTheSameBytesTwice) {
    std::vector<SmartPtr<ModelObject>> keep;
    SmartPtr<Node> root = makeTree(keep);
    std::vector<unsigned char> first = encode(root.get());
    std::vector<unsigned char> second = encode(root.get());
    EXPECT_EQ(first, second);
    EXPECT_EQ(root->getWriteInfoId(), -1);
    EXPECT_EQ(keep[1]->getWriteInfoId(), -1);

    SmartPtr<ModelObject> read = decode(first);
    auto* copy = static_cast<NodeBase*>(read.get());
    ASSERT_EQ(copy->getChildCount(), 2u);
    NodeBase* a = copy->getChildAt(0);
    NodeBase* b = copy->getChildAt(1);
    EXPECT_EQ(a->getLabel(), String("a"));
    EXPECT_EQ(a->getLink(), copy);
    EXPECT_EQ(b->getLink(), a);
    ASSERT_NE(b->getAttachment(), nullptr);
    EXPECT_EQ(b->getAttachment()->getLabel(), String("c"));
    EXPECT_EQ(b->getAttachment()->getParent(), b);
    ASSERT_EQ(b->getClipCount(), 1u);
    EXPECT_EQ(b->getFavourite(), b->getClipAt(0));
    EXPECT_TRUE(b->isWantsRemovals());
    EXPECT_TRUE(copy->isNotifies());
    EXPECT_EQ(encode(read.get()), first);
}

TEST_F(ObjectModelTest, SeveralTopLevelObjectsFollowEachOtherOnOneInput) {
    std::vector<unsigned char> bytes = Bytes().node("one").node("two").get();
    SmartPtr<base::core::VectorInputStream> stream(new base::core::VectorInputStream(&bytes, base::core::BIG));
    SmartPtr<CompactBinaryObjectInput> input(
        new CompactBinaryObjectInput(stream.get(), model.get(), ReadOptions::NON_TRANSIENT_PROPERTIES));
    SmartPtr<ModelObject> one = model->readObject(input.get());
    SmartPtr<ModelObject> two = model->readObject(input.get());
    EXPECT_EQ(static_cast<NodeBase*>(one.get())->getLabel(), String("one"));
    EXPECT_EQ(static_cast<NodeBase*>(two.get())->getLabel(), String("two"));
    EXPECT_TRUE(stream->isEndOfStream());
    EXPECT_EQ(input->getByteCount(), bytes.size() - 2 * (4 + 3));
}

// Memory and vector streams are read in place, any other stream through its reads: every kind gives the
// same objects and leaves the stream just behind the object read, whatever the streams' byte order.
TEST_F(ObjectModelTest, EveryKindOfStreamReadsTheSameObjectsAndStopsBehindThem) {
    std::vector<SmartPtr<ModelObject>> keep;
    SmartPtr<Node> root = makeTree(keep);
    std::vector<unsigned char> tree = encode(root.get());
    std::vector<unsigned char> bytes = Bytes().append(tree).node("next").get();
    struct Case {
        char const* what;
        std::function<SmartPtr<base::core::InputStream>()> open;
    } const cases[] = {
        {"vector", [&] { return SmartPtr<base::core::InputStream>(new base::core::VectorInputStream(&bytes, base::core::BIG)); }},
        {"memory", [&] { return SmartPtr<base::core::InputStream>(new base::core::MemoryInputStream(bytes.data(), bytes.size())); }},
        // A 5-byte buffer: values straddle its refills.
        {"buffered", [&] {
             return SmartPtr<base::core::InputStream>(new base::core::BufferedInputStream(
                 new base::core::MemoryInputStream(bytes.data(), bytes.size()), 5));
         }},
    };
    for (Case const& c : cases) {
        SmartPtr<base::core::InputStream> stream = c.open();
        SmartPtr<CompactBinaryObjectInput> input(
            new CompactBinaryObjectInput(stream.get(), model.get(), ReadOptions::NON_TRANSIENT_PROPERTIES));
        SmartPtr<ModelObject> read = model->readObject(input.get());
        EXPECT_EQ(encode(read.get()), tree) << c.what;
        // The next object is read from the stream directly, so the reader took nothing beyond its own.
        std::vector<unsigned char> rest(bytes.size() - tree.size());
        stream->readReqBytes(rest.data(), rest.size());
        EXPECT_EQ(rest, Bytes().node("next").get()) << c.what;
        EXPECT_EQ(stream->readBytes(rest.data(), 1), 0u) << c.what;
    }

    // A little-endian vector stream: the binary strings' headers follow its byte order, the rest does not.
    std::vector<unsigned char> little = Bytes().i32(1021).get();
    for (unsigned char b : {3, 0, 0, 0})
        little.push_back(b);
    for (char ch : std::string("one"))
        little.push_back(static_cast<unsigned char>(ch));
    Bytes rest = Bytes().u8(0).u8(0).i32(3).i32(0).i32(0).i32(3).i32(0);
    little.insert(little.end(), rest.get().begin(), rest.get().end());
    SmartPtr<base::core::VectorInputStream> stream(new base::core::VectorInputStream(&little, base::core::LITTLE));
    SmartPtr<CompactBinaryObjectInput> input(
        new CompactBinaryObjectInput(stream.get(), model.get(), ReadOptions::NON_TRANSIENT_PROPERTIES));
    SmartPtr<ModelObject> one = model->readObject(input.get());
    EXPECT_EQ(static_cast<NodeBase*>(one.get())->getLabel(), String("one"));
    EXPECT_TRUE(stream->isEndOfStream());
}

// With 16-bit write indices the objects from 32,768 on would get negative numbers and those from
// 65,536 on would repeat earlier ones: a document this large must keep every reference apart.
TEST_F(ObjectModelTest, ALargeDocumentKeepsItsReferencesApartBeyondSixteenBits) {
    constexpr int count = 70000;
    SmartPtr<Node> root = makeNode("root");
    std::vector<SmartPtr<Node>> nodes;
    nodes.reserve(count);
    for (int i = 0; i < count; ++i) {
        nodes.push_back(makeNode(""));
        root->addChild(nodes.back().get(), static_cast<unsigned long>(i));
        if (i > 0)
            nodes.back()->setLink(nodes[static_cast<size_t>(i - 1)].get());
    }
    std::vector<unsigned char> bytes = encode(root.get());
    EXPECT_EQ(encode(root.get()), bytes);

    SmartPtr<ModelObject> read = decode(bytes);
    auto* copy = static_cast<NodeBase*>(read.get());
    ASSERT_EQ(copy->getChildCount(), static_cast<uint64_t>(count));
    int wrongLinks = 0;
    for (uint64_t i = 1; i < static_cast<uint64_t>(count); ++i)
        if (copy->getChildAt(i)->getLink() != copy->getChildAt(i - 1))
            ++wrongLinks;
    EXPECT_EQ(wrongLinks, 0);
}

namespace {

struct BadInput {
    char const* what;
    std::vector<unsigned char> bytes;
    char const* message;
};

std::vector<unsigned char> nested(int depth) {
    Bytes bytes;
    // Each node holds the next one as its attachment; the innermost has none.
    for (int i = 0; i < depth; ++i)
        bytes.i32(1021).str("").u8(0).u8(0).i32(3).i32(0);
    bytes.i32(1021).str("").u8(0).u8(0).i32(3).i32(0).i32(0).i32(3).i32(0);
    for (int i = 0; i < depth; ++i)
        bytes.i32(3).i32(0);
    return bytes.get();
}

} // namespace

TEST_F(ObjectModelTest, BadInputRaisesASerializationExceptionAndLeavesNoObjectBehind) {
    auto node = [](std::string const& label) { return Bytes().i32(1021).str(label).u8(0).u8(0); };
    std::vector<BadInput> const cases = {
        {"unknown class id", Bytes().i32(999).get(), "Unknown class id: 999"},
        {"unknown class name", Bytes().i32(4).str("test_objects.nothing").get(),
         "Unknown class name: test_objects.nothing"},
        {"null at the top", Bytes().i32(0).get(), "Unknown class name: "},
        {"abstract class", Bytes().i32(1003).get(), "Cannot read an object of abstract type test_model.group."},
        {"the root class", Bytes().i32(10).get(), "Cannot read an object of abstract type core.object."},
        {"negative element count", Bytes().i32(1020).i32(-1).get(), "Invalid element count -1 for an array of bool"},
        {"huge element count", Bytes().i32(1020).i32(0).i32(0).i32(0).i32(0x7FFFFFFF).i32(1).get(),
         "Could not read an object of class core.object: End of stream"},
        {"huge string array", Bytes().i32(1020).i32(0).i32(0).i32(0).i32(0).i32(0).i32(0).i32(0).i32(0x7FFFFFFF).get(),
         "Could not read an object of class core.object: End of stream"},
        {"huge string", Bytes().i32(1021).i32(0x7FFFFFFF).get(),
         "Could not read an object of class core.object: Could not allocate 2147483647 bytes for reading a string"},
        {"wrong class in a list", node("").i32(1001).get(),
         "Expected an object of type test_objects.node but found an object of type test_model.track."},
        {"reference past the objects read", node("").i32(1).i32(5).i32(3).get(),
         "Bad object reference 5 for relationship children in class test_objects.node."},
        {"reference 0", node("").i32(3).i32(1).i32(0).get(),
         "Bad object reference 0 for relationship link in class test_objects.node."},
        {"negative reference", node("").i32(3).i32(1).i32(-7).get(),
         "Bad object reference -7 for relationship link in class test_objects.node."},
        {"owning itself", node("").i32(1).i32(1).i32(3).get(),
         "Bad object reference 1 for relationship children in class test_objects.node."},
        {"owned twice", node("").append(Bytes().node("a").i32(1).i32(2).i32(3).get()).get(),
         "Bad object reference 2 for relationship children in class test_objects.node."},
        {"held only by a weak reference", node("").i32(3).append(Bytes().node("a").i32(0).i32(3).i32(0).get()).get(),
         "Bad object reference 2 for relationship link in class test_objects.node."},
        {"external reference", node("").i32(3).i32(2).str("k").get(),
         "Invalid external reference k for relationship link in class test_objects.node."},
        {"wrong class by reference", node("").i32(3).i32(0).i32(0).i32(3).i32(1).i32(1).get(),
         "Expected an object of type test_model.clip but found an object of type test_objects.node."},
        {"required value missing", Bytes().i32(1022).i32(0).get(),
         "Null value is not allowed for relationship main in class test_objects.bundle."},
        {"too few items", Bytes().i32(1022).node("m").i32(3).get(),
         "Invalid number of objects (0) found in one to many relationship parts in class test_objects.bundle."},
        {"too many items", Bytes().i32(1022).node("m").node("1").node("2").node("3").i32(3).get(),
         "Invalid number of objects (3) found in one to many relationship parts in class test_objects.bundle."},
        {"value out of range", Bytes().i32(1001).i32(25).get(),
         "Invalid value 25 for attribute pitch_bend_range_up in class test_model.track:\nExpected a value in the "
         "range 1...24."},
        {"too deep", nested(300), "Objects nested more than 256 levels deep"},
    };
    for (BadInput const& c : cases) {
        EXPECT_EQ(readFailure(c.bytes), c.message) << c.what;
        EXPECT_EQ(NodeBase::sLiveCount, 0) << c.what;
    }
    EXPECT_EQ(readFailure(nested(255)), "");
}

// A shared reference to an object whose reading has not finished (the object itself, or one that
// encloses it) closes a reference cycle; a failure after it must still free everything the read made.
TEST_F(ObjectModelTest, AFailedReadFreesTheReferenceCyclesItMade) {
    testrings::RingModule::registerModule(model.get());
    using testrings::Ring;
    // The header of a ring; its peers list and its inner marker follow.
    auto ring = [] { return Bytes().i32(1300); };
    std::vector<BadInput> const cases = {
        {"a peer that is the ring itself, then the end", ring().i32(1).i32(1).i32(3).get(),
         "Could not read an object of class core.object: End of stream"},
        {"a peer that is the ring itself, then an unknown class", ring().i32(1).i32(1).i32(3).i32(999).get(),
         "Unknown class id: 999"},
        {"a peer that encloses the ring, then a bad reference",
         ring().i32(3).i32(1300).i32(1).i32(1).i32(3).i32(1300).i32(1).i32(9).i32(3).get(),
         "Bad object reference 9 for relationship peers in class test_rings.ring."},
        {"a peer that encloses the ring, then the end", ring().i32(3).i32(1300).i32(1).i32(1).i32(3).get(),
         "Could not read an object of class core.object: End of stream"},
        {"peers that enclose their rings, then an object of the wrong class",
         ring().i32(3).i32(1300).i32(1).i32(1).i32(3).i32(1300).i32(1).i32(2).i32(3).i32(1021).get(),
         "Expected an object of type test_rings.ring but found an object of type test_objects.node."},
    };
    for (BadInput const& c : cases) {
        EXPECT_EQ(readFailure(c.bytes), c.message) << c.what;
        EXPECT_EQ(Ring::sLiveCount, 0) << c.what;
    }

    // A read that succeeds keeps its cycle: the caller has it.
    SmartPtr<ModelObject> read = decode(ring().i32(3).i32(1300).i32(1).i32(1).i32(3).i32(0).get());
    auto* outer = static_cast<Ring*>(read.get());
    ASSERT_NE(outer->getInner(), nullptr);
    ASSERT_EQ(outer->getInner()->getPeerCount(), 1u);
    EXPECT_EQ(outer->getInner()->getPeerAt(0), outer);
    EXPECT_EQ(outer->getInner()->getParent(), outer);
    testrings::RingClass::getInstance()->getPeersDefinition()->releaseValues(outer->getInner());
    read = nullptr;
    EXPECT_EQ(Ring::sLiveCount, 0);
}

TEST_F(ObjectModelTest, EveryTruncationOfAStreamIsASerializationFailure) {
    std::vector<SmartPtr<ModelObject>> keep;
    SmartPtr<Node> root = makeTree(keep);
    std::vector<unsigned char> bytes = encode(root.get());
    keep.clear();
    root = nullptr;
    ASSERT_EQ(NodeBase::sLiveCount, 0);
    for (size_t length = 0; length < bytes.size(); ++length) {
        std::vector<unsigned char> prefix(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(length));
        EXPECT_NE(readFailure(prefix), "") << length;
        EXPECT_EQ(NodeBase::sLiveCount, 0) << length;
    }
    EXPECT_EQ(readFailure(bytes), "");
}

TEST_F(ObjectModelTest, AFormatWithoutAModelCannotRead) {
    std::vector<unsigned char> bytes;
    SmartPtr<base::core::VectorInputStream> stream(new base::core::VectorInputStream(&bytes, base::core::BIG));
    EXPECT_DEATH(pindra::core::CompactBinarySerializationFormat::WRITE_ONLY_INSTANCE->createObjectInput(stream.get()),
                 "Illegal state: A compact-binary format without a model cannot read");
}

// The seeds of the fuzz target (pindra/fuzz/corpus) are encodings of the test modules' objects: each
// must still read and write back to its own bytes, so that a schema change cannot leave the fuzzer
// starting from garbage.
TEST_F(ObjectModelTest, EveryFuzzSeedReadsAndWritesBackToItsOwnBytes) {
    std::vector<base::core::FilePath> seeds = base::core::fs.listChildPaths(base::core::FilePath(PINDRA_FUZZ_CORPUS));
    EXPECT_GE(seeds.size(), 10u);
    for (base::core::FilePath const& seed : seeds) {
        std::string name = seed.getPath().getStdString();
        SmartPtr<base::core::InputStream> stream = base::core::fs.createInputStream(seed, nullptr);
        std::vector<unsigned char> bytes(base::core::fs.getFileLength(seed));
        stream->readReqBytes(bytes.data(), bytes.size());
        bool all = name.find("-all-properties") != std::string::npos;
        SmartPtr<ModelObject> object =
            decode(bytes, all ? ReadOptions::ALL_PROPERTIES : ReadOptions::NON_TRANSIENT_PROPERTIES);
        EXPECT_EQ(hex(encode(object.get(), all ? WriteOptions::ALL_PROPERTIES : WriteOptions::DEFAULT)), hex(bytes))
            << name;
    }
}
