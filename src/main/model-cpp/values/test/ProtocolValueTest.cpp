// Protocol values: their wire form, the conversions from arguments and back at one end of a connection,
// the list operations, and the pools of the bool and double values.
#include "base/core/Assert.h"
#include "base/core/BoxedValues.h"
#include "base/core/TemporaryAllocator.h"
#include "base/core/Value.h"
#include "base/core/Vector.h"
#include "model-gen/pindra_protocol/BoolProtocolValueClass.h"
#include "model-gen/pindra_protocol/DoubleProtocolValueClass.h"
#include "pindra/core/Model.h"
#include "pindra/core/ReadOptions.h"
#include "pindra/core/ValueOutOfRangeException.h"
#include "pindra/core/WriteOptions.h"
#include "pindra/protocol/ProtocolModel.h"
#include "pindra/protocol/test/TestConnectionEnd.h"
#include "pindra/protocol/test/WireBytes.h"
#include "pindra/test/TestModule.h"
#include "src/main/model-cpp/requests/test/RequestReplica.h"
#include "src/main/model-cpp/values/BoolArrayProtocolValue.h"
#include "src/main/model-cpp/values/BoolProtocolValue.h"
#include "src/main/model-cpp/values/ByteArrayProtocolValue.h"
#include "src/main/model-cpp/values/ByteProtocolValue.h"
#include "src/main/model-cpp/values/DoubleArrayProtocolValue.h"
#include "src/main/model-cpp/values/DoubleProtocolValue.h"
#include "src/main/model-cpp/values/EnumValueProtocolValue.h"
#include "src/main/model-cpp/values/ErrorValue.h"
#include "src/main/model-cpp/values/FloatArrayProtocolValue.h"
#include "src/main/model-cpp/values/FloatProtocolValue.h"
#include "src/main/model-cpp/values/Int16ArrayProtocolValue.h"
#include "src/main/model-cpp/values/Int16ProtocolValue.h"
#include "src/main/model-cpp/values/Int32ArrayProtocolValue.h"
#include "src/main/model-cpp/values/Int32ProtocolValue.h"
#include "src/main/model-cpp/values/Int64ArrayProtocolValue.h"
#include "src/main/model-cpp/values/Int64ProtocolValue.h"
#include "src/main/model-cpp/values/ListProtocolValue.h"
#include "src/main/model-cpp/values/NullProtocolValue.h"
#include "src/main/model-cpp/values/ObjectProtocolValue.h"
#include "src/main/model-cpp/values/PointerProtocolValue.h"
#include "src/main/model-cpp/values/StringArrayProtocolValue.h"
#include "src/main/model-cpp/values/StringProtocolValue.h"
#include "src/main/model-cpp/values/UUIDProtocolValue.h"
#include "src/main/model-cpp/values/VoidProtocolValue.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <sstream>
#include <string>
#include <typeinfo>
#include <vector>

namespace {

using base::core::Object;
using base::core::SmartPtr;
using base::core::String;
using base::core::UUID;
using base::core::Vector;
using pindra::core::ModelObject;
using namespace pindra::protocol;

using TestEnd = protocoltest::TestConnectionEnd;

// The result is lower-case hex without separators, two digits per byte, because the tests compare
// it as text with the literals in their tables.
std::string bytesOf(ModelObject const* value) {
    return protocoltest::hex(protocoltest::encode(value));
}

// The inverse of bytesOf(). Decoding involves no connection end, so pointers and enumeration
// values still hold their ids or names afterwards and are resolved later by getValueAsObject().
// Exceptions of the reader pass through to the caller, which the range test relies on.
SmartPtr<ModelObject> readBack(std::string const& bytes) {
    return protocoltest::decode(protocoltest::unhex(bytes));
}

std::string text(String const& s) {
    return s.getStdString();
}

// Compares the dynamic type itself, so an object of a derived class does not match, as it would
// with dynamic_cast. The equality is also what makes the static_cast valid. The null check has to
// come first, since typeid on a dereferenced null pointer throws.
template <class T>
T const* exactly(Object const* object) {
    return object != nullptr && typeid(*object) == typeid(T) ? static_cast<T const*>(object) : nullptr;
}

// Callers name T explicitly, because it cannot be deduced through std::function from a lambda. An
// empty vector gives "[]", and the comma is put before every element except the first.
template <class T>
std::string join(std::vector<T> const& elements, std::function<std::string(T const&)> const& show) {
    std::string result = "[";
    for (size_t i = 0; i < elements.size(); ++i)
        result += (i ? "," : "") + show(elements[i]);
    return result + "]";
}

template <class T>
std::string number(T const& value) {
    std::ostringstream out;
    // The unary plus promotes the character types to int, so an unsigned char of 200 prints as
    // "200" and not as a character. Floating-point values print with the stream's default six
    // significant digits, so table entries need values that are short in decimal: -0.25 gives
    // "-0.25" and 1.0f gives "1".
    out << +value;
    return out.str();
}

// The exact type and content of what a conversion gave, so that a table can say what it expects.
std::string describe(Object const* object) {
    if (object == nullptr)
        return "none";
    // These checks are on exact types, so no object can match two of them and their order does not
    // affect the result.
    if (auto b = exactly<base::core::BoolObject>(object))
        return b->getValue() ? "Bool true" : "Bool false";
    if (auto v = exactly<base::core::Int8>(object))
        return "Int8 " + number(v->getInt8Value());
    if (auto v = exactly<base::core::Int16>(object))
        return "Int16 " + number(v->getInt16Value());
    if (auto v = exactly<base::core::Int32>(object))
        return "Int32 " + number(v->getInt32Value());
    if (auto v = exactly<base::core::Int64>(object))
        return "Int64 " + number(v->getInt64Value());
    if (auto v = exactly<base::core::Float>(object))
        return "Float " + number(v->getFloatValue());
    if (auto v = exactly<base::core::Double>(object))
        return "Double " + number(v->getDoubleValue());
    if (auto v = exactly<base::core::Value<String>>(object))
        return "String '" + text(v->getValue()) + "'";
    if (auto v = exactly<base::core::Value<UUID>>(object))
        return "UUID " + text(v->getValue().asString());
    if (auto v = exactly<Vector<bool>>(object))
        return "bool" + join<bool>(v->getValue(), [](bool b) { return std::string(b ? "1" : "0"); });
    if (auto v = exactly<Vector<unsigned char>>(object))
        return "byte" + join<unsigned char>(v->getValue(), number<unsigned char>);
    // The argument table builds its vectors as Vector<short> and Vector<int>. They are recognised
    // here and in the next check because int16_t and int32_t name those same types.
    if (auto v = exactly<Vector<int16_t>>(object))
        return "int16" + join<int16_t>(v->getValue(), number<int16_t>);
    if (auto v = exactly<Vector<int32_t>>(object))
        return "int32" + join<int32_t>(v->getValue(), number<int32_t>);
    if (auto v = exactly<Vector<int64_t>>(object))
        return "int64" + join<int64_t>(v->getValue(), number<int64_t>);
    if (auto v = exactly<Vector<float>>(object))
        return "float" + join<float>(v->getValue(), number<float>);
    if (auto v = exactly<Vector<double>>(object))
        return "double" + join<double>(v->getValue(), number<double>);
    if (auto v = exactly<Vector<String>>(object))
        return "string" + join<String>(v->getValue(), [](String const& s) { return "'" + text(s) + "'"; });
    // Calls describe() again for the elements, so nested lists print nested and an empty slot
    // prints as "none". A vector that contained itself would never finish here, so the conversion
    // under test must already have cut such a cycle.
    if (auto v = exactly<Vector<SmartPtr<Object>>>(object))
        return "list" +
               join<SmartPtr<Object>>(v->getValue(), [](SmartPtr<Object> const& o) { return describe(o.get()); });
    // An unexpected type yields its class name, so a failed comparison shows what arrived instead.
    return std::string("other ") + object->getClassName();
}

// Gives each test a fresh connection end attached to the shared test model. The end looks objects
// up by id in its own table, which track() fills, so a test has to create its tracks before it
// converts pointers to them.
class ProtocolValueTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Called for its effect alone; the returned instance is not used.
        ProtocolModel::getInstance();
        // One model per process holds the test modules; the request tests share it.
        model = requestreplica::getReplicaModel();
        end = new TestEnd;
        end->model = model.get();
    }
    // The end is released before the fixture's reference to the model that the end was given.
    void TearDown() override {
        end = nullptr;
        model = nullptr;
    }

    // A track of the test model with an id, known to the end.
    SmartPtr<ModelObject> track(int32_t id, double volume) {
        // The returned reference belongs to the caller, who keeps it for as long as the test needs
        // the object itself. Calling this twice with the same id makes the end's table refer to
        // the later track.
        SmartPtr<ModelObject> object = testmodel::TrackClass::getInstance()->allocate();
        object->initId(id);
        testmodel::TrackClass* trackClass = testmodel::TrackClass::getInstance();
        // A track reads back only with its enumeration values set and its bounded members in range.
        trackClass->getPitchBendRangeUpAttributeDefinition()->initValue(object.get(), 2);
        trackClass->getCodeAttributeDefinition()->initValue(object.get(), String("ab"));
        trackClass->getShadeAttributeDefinition()->initValue(object.get(), testmodel::Shade::DARK);
        trackClass->getFadeAttributeDefinition()->initValue(object.get(), testmodel::Shade::LIGHT);
        trackClass->getVolumeAttributeDefinition()->initValue(object.get(), volume);
        // This entry is what lets a pointer value with this id resolve to the object. An id
        // without an entry takes the path tested with id 99.
        end->objects[id] = object.get();
        return object;
    }

    SmartPtr<pindra::core::Model> model;
    SmartPtr<TestEnd> end;
};

// One row of the wire table. The value is given as a factory, so it is built inside the loop,
// where the trace names the case, and bytes is the full expected encoding in hex.
struct WireCase {
    char const* name;
    std::function<SmartPtr<ModelObject>()> make;
    char const* bytes;
};

// Big-endian, each value its class id followed by its members. The same vectors are in the notes for the
// stand-in peer, which checks them with its own encoder.
TEST_F(ProtocolValueTest, EveryKindOfValueHasItsExactWireFormAndReadsBackToTheSameBytes) {
    // Single byte and int16 values take four bytes, sign-extended, so -1 becomes ffffffff. Their
    // create() keeps the low bits of larger arguments: 300 - 256 = 44, or 2c, and 70000 - 65536 =
    // 4464, or 1170. A string starts with its length: "ab" is 00000002 6162, and the enumeration
    // name test_model.shade has 16 characters, hence 00000010. With bit 31 set, the length counts
    // UTF-16 units, so one e-acute is 80000001 00e9.
    std::vector<WireCase> const cases = {
        {"bool true", [] { return BoolProtocolValue::create(true); }, "0000001801"},
        {"bool false", [] { return BoolProtocolValue::create(false); }, "0000001800"},
        {"byte -1", [] { return ByteProtocolValue::create(-1); }, "00000029ffffffff"},
        {"byte 300 keeps 44", [] { return ByteProtocolValue::create(300); }, "000000290000002c"},
        {"int16 -2", [] { return Int16ProtocolValue::create(-2); }, "00000060fffffffe"},
        {"int16 70000 keeps 4464", [] { return Int16ProtocolValue::create(70000); }, "0000006000001170"},
        {"int32 5", [] { return Int32ProtocolValue::create(5); }, "0000005800000005"},
        {"int64 -2", [] { return Int64ProtocolValue::create(-2); }, "00000030fffffffffffffffe"},
        {"float 1.5", [] { return FloatProtocolValue::create(1.5f); }, "000000283fc00000"},
        {"double 1.0", [] { return DoubleProtocolValue::create(1.0); }, "0000004c3ff0000000000000"},
        {"string ab", [] { return StringProtocolValue::create(String("ab")); }, "0000002c000000026162"},
        {"string empty", [] { return StringProtocolValue::create(String()); }, "0000002c00000000"},
        {"string e-acute (UTF-16 with bit 31 set)", [] { return StringProtocolValue::create(String("\xc3\xa9")); },
         "0000002c8000000100e9"},
        {"UUID", [] { return UUIDProtocolValue::create(UUID(String("00112233-4455-6677-8899-aabbccddeeff"))); },
         "00000020"
         "00112233445566778899aabbccddeeff"},
        {"enum test_model.shade 2", [] { return EnumValueProtocolValue::create(String("test_model.shade"), 2); },
         "00000015"
         "00000010"
         "746573745f6d6f64656c2e7368616465"
         "00000002"},
        {"bool array T,F,T",
         [] {
             // The count is in elements, while the bits are packed from the highest down and
             // padded with zeros: true, false, true is 1010 0000, or a0. Nine true values need a
             // second byte, giving ff 80.
             return BoolArrayProtocolValue::create({true, false, true});
         },
         "00000011"
         "00000003"
         "a0"},
        {"bool array of nine", [] { return BoolArrayProtocolValue::create(std::vector<bool>(9, true)); },
         "00000011"
         "00000009"
         "ff80"},
        {"bool array empty", [] { return BoolArrayProtocolValue::create({}); }, "0000001100000000"},
        {"byte array 1,255",
         [] {
             // Array elements use their natural width, here one byte each, unlike a single byte
             // value with its four. They are unsigned, so 255 is ff.
             return ByteArrayProtocolValue::create({1, 255});
         },
         "00000048"
         "00000002"
         "01ff"},
        {"int16 array -2", [] { return Int16ArrayProtocolValue::create({-2}); },
         "0000005b"
         "00000001"
         "fffe"},
        {"int32 array 1,-1",
         [] {
             // Arrays carry their element count first and no end marker, in contrast to lists.
             return Int32ArrayProtocolValue::create({1, -1});
         },
         "00000019"
         "00000002"
         "00000001"
         "ffffffff"},
        {"int64 array 1", [] { return Int64ArrayProtocolValue::create({1}); },
         "00000044"
         "00000001"
         "0000000000000001"},
        {"float array -2", [] { return FloatArrayProtocolValue::create({-2.0f}); },
         "00000021"
         "00000001"
         "c0000000"},
        {"double array 0.5", [] { return DoubleArrayProtocolValue::create({0.5}); },
         "0000001f"
         "00000001"
         "3fe0000000000000"},
        {"string array a, empty, e-acute",
         [] {
             // Each string carries its own length and chooses its own form, so plain and UTF-16
             // strings can be mixed in one array. The empty string is just a zero length.
             return StringArrayProtocolValue::create({String("a"), String(), String("\xc3\xa9")});
         },
         "00000061"
         "00000003"
         "0000000161"
         "00000000"
         "8000000100e9"},
        {"object data 1,2",
         [] {
             // The bytes are carried as they are, after their count. These two do not form a
             // readable object, which does not matter here, because they are interpreted only when
             // the value is converted.
             return ObjectProtocolValue::create({1, 2});
         },
         "00000024"
         "00000002"
         "0102"},
        {"pointer 7", [] { return PointerProtocolValue::create(7); }, "0000005100000007"},
        {"null", [] { return NullProtocolValue::create(); }, "00000013"},
        {"void", [] { return VoidProtocolValue::create(); }, "0000001e"},
        {"error", [] { return ErrorValue::create(); }, "00000017"},
        {"list empty", [] { return ListProtocolValue::create(); }, "0000003400000003"},
        // list, int32 value, its value, the null marker, the end-of-list marker
        {"list int32 5 and a null entry",
         [] {
             SmartPtr<ListProtocolValue> list = ListProtocolValue::create();
             // The list takes its own reference to the element, so the temporary returned by
             // create() may go at the end of the statement.
             list->addValue(Int32ProtocolValue::create(5).get());
             // A null entry is allowed and is written as 00000000 in the place of a class id.
             list->addValue(nullptr);
             return SmartPtr<ModelObject>(list);
         },
         "00000034"
         "00000058"
         "00000005"
         "00000000"
         "00000003"},
        {"list int32 5 and a null value",
         [] {
             SmartPtr<ListProtocolValue> list = ListProtocolValue::create();
             list->addValue(Int32ProtocolValue::create(5).get());
             // A null value is an element in its own right and writes its class id 00000013,
             // whereas the null entry of the previous case writes 00000000. The two forms must
             // stay distinct on the wire.
             list->addValue(NullProtocolValue::create().get());
             return SmartPtr<ModelObject>(list);
         },
         "00000034"
         "00000058"
         "00000005"
         "00000013"
         "00000003"},
    };
    for (WireCase const& c : cases) {
        SCOPED_TRACE(c.name);
        SmartPtr<ModelObject> value = c.make();
        EXPECT_EQ(bytesOf(value.get()), c.bytes);
        // Reads the literal from the table, not the output of the encoder, so a mistake made alike
        // in writer and reader is still noticed.
        SmartPtr<ModelObject> read = readBack(c.bytes);
        // The next lines dereference the result, so a null ends the test here and the remaining
        // rows are not run.
        ASSERT_NE(read.get(), nullptr);
        EXPECT_EQ(read->getDefinition(), value->getDefinition());
        // Encoding the value again compares its content without needing an equality operation for
        // each value class.
        EXPECT_EQ(bytesOf(read.get()), c.bytes);
    }
}

TEST_F(ProtocolValueTest, TheReaderChecksTheRangesOfByteAndInt16Values) {
    struct Case {
        char const* bytes;
        bool accepted;
    };
    // The rows sit on both sides of each limit. For bytes, 7f is 127 and ffffff80 is -128, both
    // accepted, while 80 is 128 and ffffff7f is -129, both refused. For int16 the accepted limits
    // are 32767 and -32768, and the refused neighbours are 32768 and -32769.
    Case const cases[] = {
        {"00000029"
         "0000007f",
         true},
        {"00000029"
         "ffffff80",
         true},
        {"00000029"
         "00000080",
         false},
        {"00000029"
         "ffffff7f",
         false},
        {"00000060"
         "00007fff",
         true},
        {"00000060"
         "ffff8000",
         true},
        {"00000060"
         "00008000",
         false},
        {"00000060"
         "ffff7fff",
         false},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.bytes);
        // The reader is stricter than create(): a number that create() would cut down to the low
        // bits must make the reader throw. Accepted numbers must also encode to the same bytes
        // again.
        if (c.accepted)
            EXPECT_EQ(bytesOf(readBack(c.bytes).get()), c.bytes);
        else
            EXPECT_THROW(readBack(c.bytes), pindra::core::ValueOutOfRangeException);
    }
}

// Here back is the text describe() gives for the converted object, so a row pins both the exact
// type and the content of what the receiver gets.
struct ArgumentCase {
    char const* name;
    std::function<SmartPtr<Object>()> make;
    char const* bytes;
    char const* back;
};

// An argument as the sender passes it, the value made of it, and what the receiver gets from that value
// after it has crossed the wire.
TEST_F(ProtocolValueTest, ArgumentsBecomeTheirValueKindAndComeBackAsTheSameBoxes) {
    // Some rows worked out: -300 sign-extended is fffffed4, and 1 << 40 is 1099511627776, with the
    // cast to int64_t made before the shift so that it does not overflow an int. A missing
    // argument becomes a null value, 00000013. A vector of model objects becomes a list and comes
    // back as a vector of plain object references, which describe() calls "list", so there the
    // element type differs from the one sent.
    std::vector<ArgumentCase> const cases = {
        {"bool", [] { return SmartPtr<Object>(base::core::BoolObject::VALUE_FALSE); }, "0000001800", "Bool false"},
        {"Int8", [] { return SmartPtr<Object>(new base::core::Int8(-1)); }, "00000029ffffffff", "Int8 -1"},
        {"Int16", [] { return SmartPtr<Object>(new base::core::Int16(-300)); }, "00000060fffffed4", "Int16 -300"},
        {"Int32", [] { return SmartPtr<Object>(new base::core::Int32(5)); }, "0000005800000005", "Int32 5"},
        {"Int64", [] { return SmartPtr<Object>(new base::core::Int64(int64_t(1) << 40)); }, "000000300000010000000000",
         "Int64 1099511627776"},
        {"Float", [] { return SmartPtr<Object>(new base::core::Float(-0.25f)); }, "00000028be800000", "Float -0.25"},
        {"Double", [] { return SmartPtr<Object>(new base::core::Double(2.5)); }, "0000004c4004000000000000",
         "Double 2.5"},
        {"String", [] { return SmartPtr<Object>(new base::core::Value<String>(String("hi"))); }, "0000002c000000026869",
         "String 'hi'"},
        {"UUID",
         [] {
             return SmartPtr<Object>(new base::core::Value<UUID>(UUID(String("00112233-4455-6677-8899-aabbccddeeff"))));
         },
         "0000002000112233445566778899aabbccddeeff", "UUID 00112233-4455-6677-8899-aabbccddeeff"},
        {"byte vector",
         [] {
             return SmartPtr<Object>(new Vector<unsigned char>({0, 200}));
         },
         "000000480000000200c8", "byte[0,200]"},
        {"short vector",
         [] {
             // Elements take two bytes: -2 is fffe and 3 is 0003.
             return SmartPtr<Object>(new Vector<short>({-2, 3}));
         },
         "0000005b00000002fffe0003", "int16[-2,3]"},
        {"int vector", [] { return SmartPtr<Object>(new Vector<int>({7})); }, "000000190000000100000007", "int32[7]"},
        {"int64 vector", [] { return SmartPtr<Object>(new Vector<int64_t>({-1})); }, "0000004400000001ffffffffffffffff",
         "int64[-1]"},
        {"String vector", [] { return SmartPtr<Object>(new Vector<String>({String("x")})); },
         "00000061000000010000000178", "string['x']"},
        {"float vector", [] { return SmartPtr<Object>(new Vector<float>({1.0f})); }, "00000021000000013f800000",
         "float[1]"},
        {"double vector", [] { return SmartPtr<Object>(new Vector<double>({-1.0})); },
         "0000001f00000001bff0000000000000", "double[-1]"},
        {"bool vector",
         [] {
             // Packed as in the wire table, the three elements fill the top bits of one byte, a0.
             return SmartPtr<Object>(new Vector<bool>({true, false, true}));
         },
         "0000001100000003a0", "bool[1,0,1]"},
        {"empty vector of model objects", [] { return SmartPtr<Object>(new Vector<SmartPtr<ModelObject>>()); },
         "0000003400000003", "list[]"},
        {"vector of a null model object", [] { return SmartPtr<Object>(new Vector<SmartPtr<ModelObject>>({nullptr})); },
         "000000340000001300000003", "list[none]"},
        {"no object", [] { return SmartPtr<Object>(); }, "00000013", "none"},
    };
    for (ArgumentCase const& c : cases) {
        SCOPED_TRACE(c.name);
        SmartPtr<Object> argument = c.make();
        // The kind of value is chosen from the argument's type. The end is needed as well, because
        // it decides how model objects are sent.
        SmartPtr<ProtocolValue> value = ProtocolValue::create(argument.get(), end.get());
        ASSERT_NE(value.get(), nullptr);
        EXPECT_EQ(bytesOf(value.get()), c.bytes);
        // The receiving side starts from the expected bytes, so its check does not depend on the
        // value created above.
        SmartPtr<ModelObject> read = readBack(c.bytes);
        // The decoder returns a general model object, so the cast also checks that a protocol
        // value was read.
        auto* received = dynamic_cast<ProtocolValue*>(read.get());
        ASSERT_NE(received, nullptr);
        EXPECT_EQ(describe(received->getValueAsObject(end.get()).get()), c.back);
    }
}

// Compares addresses, not contents: converting a bool allocates no box, and code may rely on
// identity with the two constants. The numeric box in the next test behaves the other way.
TEST_F(ProtocolValueTest, BoolValuesComeBackAsTheSharedConstants) {
    SmartPtr<Object> first = BoolProtocolValue::create(true)->getValueAsObject(end.get());
    SmartPtr<Object> second = BoolProtocolValue::create(true)->getValueAsObject(end.get());
    EXPECT_EQ(first.get(), base::core::BoolObject::VALUE_TRUE);
    EXPECT_EQ(second.get(), base::core::BoolObject::VALUE_TRUE);
    EXPECT_EQ(BoolProtocolValue::create(false)->getValueAsObject(end.get()).get(), base::core::BoolObject::VALUE_FALSE);
}

TEST_F(ProtocolValueTest, ConvertedBoxesAreNewObjectsThatTheValueDoesNotShare) {
    SmartPtr<Int32ProtocolValue> value = Int32ProtocolValue::create(9);
    SmartPtr<Object> first = value->getValueAsObject(end.get());
    // The first box is still held at this point, so its address cannot be reused and differing
    // pointers prove that there are two objects.
    SmartPtr<Object> second = value->getValueAsObject(end.get());
    EXPECT_NE(first.get(), second.get());
    // The one reference is the variable here; a value that cached its box would make the count 2.
    EXPECT_EQ(first->getRefCount(), 1);
}

// Once converted, the two kinds can no longer be told apart. A receiver that cares about the
// difference has to look at the value itself.
TEST_F(ProtocolValueTest, NullAndVoidValuesGiveNoObject) {
    EXPECT_EQ(NullProtocolValue::create()->getValueAsObject(end.get()), nullptr);
    EXPECT_EQ(VoidProtocolValue::create()->getValueAsObject(end.get()), nullptr);
}

TEST_F(ProtocolValueTest, AModelObjectOfTheHierarchyTravelsByIdAndComesBackAsThatObject) {
    SmartPtr<ModelObject> object = track(12, 0.5);
    SmartPtr<ProtocolValue> value = ProtocolValue::create(object.get(), end.get());
    // Class id 51 followed by the object's id, 12 being 0c. None of the track's members are sent.
    EXPECT_EQ(bytesOf(value.get()), "000000510000000c");
    SmartPtr<ModelObject> read = readBack(bytesOf(value.get()));
    // The value read back knows just the number, so getting the very same object shows that it was
    // looked up at the end and not copied.
    EXPECT_EQ(static_cast<ProtocolValue*>(read.get())->getValueAsObject(end.get()).get(), object.get());
}

TEST_F(ProtocolValueTest, APointerToAnUnknownIdIsReportedAndGivesNoObject) {
    // Makes a failed assertion throw, so that its message can be examined. The setting must be
    // taken back by the matching pop, which stands after the try block so that both the expected
    // exception and the missing one reach it.
    base::core::pushAssertionFailedHandler(base::core::THROW_EXCEPTION);
    try {
        PointerProtocolValue::create(99)->getValueAsObject(end.get());
        // Records the failure without leaving the function, so the pop below still runs.
        ADD_FAILURE() << "no assertion";
    } catch (base::core::AssertionFailedException const& e) {
        std::string report = text(e.getMessage());
        EXPECT_NE(report.find("object != nullptr"), std::string::npos) << report;
        EXPECT_NE(report.find("No object found with id 99"), std::string::npos) << report;
    }
    base::core::popAssertionInteractionMode();

    // The exception hid the return value, so the call is repeated with assertions off, where it
    // has to return null. The flag is global and is set back straight after the call, before later
    // checks can depend on it.
    base::core::ARE_ASSERTIONS_ENABLED = false;
    SmartPtr<Object> result = PointerProtocolValue::create(99)->getValueAsObject(end.get());
    base::core::ARE_ASSERTIONS_ENABLED = true;
    EXPECT_EQ(result, nullptr);
}

// The end's inHierarchy flag alone changes the form: the track is still registered under id 12,
// yet it is now sent as its serialized members.
TEST_F(ProtocolValueTest, AModelObjectOutsideTheHierarchyTravelsAsItsBytesAndComesBackAsANewObject) {
    SmartPtr<ModelObject> object = track(12, 0.5);
    end->inHierarchy = false;
    SmartPtr<ProtocolValue> value = ProtocolValue::create(object.get(), end.get());
    auto* objectValue = dynamic_cast<ObjectProtocolValue*>(value.get());
    ASSERT_NE(objectValue, nullptr);
    std::vector<unsigned char> expected;
    // Serialized separately with the default options, which fixes the exact content the value must
    // carry.
    object->asByteArray(expected, pindra::core::WriteOptions::DEFAULT);
    EXPECT_EQ(objectValue->getObjectData(), expected);

    SmartPtr<Object> back = value->getValueAsObject(end.get());
    auto* copy = dynamic_cast<ModelObject*>(back.get());
    ASSERT_NE(copy, nullptr);
    // A different address, the same class, no parent and the same volume together show a
    // free-standing copy that was rebuilt from the bytes.
    EXPECT_NE(copy, object.get());
    EXPECT_EQ(copy->getDefinition(), testmodel::TrackClass::getInstance());
    EXPECT_EQ(copy->getParent(), nullptr);
    EXPECT_EQ(testmodel::TrackClass::getInstance()->getVolumeAttributeDefinition()->getDoubleValue(copy), 0.5);
}

// The object data comes from the peer: what the reader cannot make sense of is reported, never ends
// the process, and gives no object.
TEST_F(ProtocolValueTest, ObjectDataThatCannotBeReadIsReportedAndGivesNoObject) {
    std::vector<unsigned char> whole;
    track(12, 0.5)->asByteArray(whole, pindra::core::WriteOptions::DEFAULT);
    // Drops the last three bytes, so the class id is intact and reading fails inside the object,
    // unlike the row with two bytes, where the four-byte class id itself is incomplete.
    std::vector<unsigned char> const cutOff(whole.begin(), whole.end() - 3);
    struct Case {
        char const* name;
        std::vector<unsigned char> data;
        char const* reason;
    };
    // The bytes 7f ff ff 00 read big-endian are 2147483392, the number in the first message. The
    // other rows run out of data at different points and must give the same reason.
    std::vector<Case> const cases = {
        {"unknown class id", {0x7f, 0xff, 0xff, 0x00}, "Unknown class id: 2147483392"},
        {"no bytes", {}, "Could not read an object of class core.object: End of stream"},
        {"class id cut off", {0, 0}, "Could not read an object of class core.object: End of stream"},
        {"object cut off", cutOff, "Could not read an object of class core.object: End of stream"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        // Creating the value does not look into the bytes, so unreadable data is first noticed in
        // getValueAsObject().
        SmartPtr<ObjectProtocolValue> value = ObjectProtocolValue::create(c.data);
        base::core::pushAssertionFailedHandler(base::core::THROW_EXCEPTION);
        try {
            value->getValueAsObject(end.get());
            ADD_FAILURE() << "no report";
        } catch (base::core::AssertionFailedException const& e) {
            std::string const report = text(e.getMessage());
            // The line breaks at both ends make the search match a whole line of the report, so
            // extra text after the reason would fail the test.
            std::string const expected =
                std::string("\nUnsupported operation: Could not read object value sent by server: ") + c.reason + "\n";
            EXPECT_NE(report.find(expected), std::string::npos) << report;
        }
        base::core::popAssertionInteractionMode();

        // As with the unknown id, the second call without assertions checks the return value that
        // the exception concealed.
        base::core::ARE_ASSERTIONS_ENABLED = false;
        SmartPtr<Object> result = value->getValueAsObject(end.get());
        base::core::ARE_ASSERTIONS_ENABLED = true;
        EXPECT_EQ(result, nullptr);
    }
}

TEST_F(ProtocolValueTest, AVectorOfModelObjectsBecomesAListAndComesBackWithAnEmptySlotForNull) {
    SmartPtr<ModelObject> object = track(3, 1.0);
    SmartPtr<Object> argument(new Vector<SmartPtr<ModelObject>>({object, nullptr}));
    SmartPtr<ProtocolValue> value = ProtocolValue::create(argument.get(), end.get());
    // The track is a pointer value, 51 with id 3, and the null element a null value, 13. The two
    // 00000003 words differ in meaning: the first is the track's id, the last one ends the list.
    EXPECT_EQ(bytesOf(value.get()), "00000034"
                                    "00000051"
                                    "00000003"
                                    "00000013"
                                    "00000003");

    SmartPtr<Object> back =
        static_cast<ProtocolValue*>(readBack(bytesOf(value.get())).get())->getValueAsObject(end.get());
    auto* slots = dynamic_cast<Vector<SmartPtr<Object>>*>(back.get());
    ASSERT_NE(slots, nullptr);
    // Stops before the slots are indexed if the size is wrong. The null element must keep its
    // slot, since positions carry meaning for the receiver.
    ASSERT_EQ(slots->getValue().size(), 2u);
    EXPECT_EQ(slots->getValue()[0].get(), object.get());
    EXPECT_EQ(slots->getValue()[1].get(), nullptr);
}

TEST_F(ProtocolValueTest, NestedListsConvertInPlace) {
    SmartPtr<ListProtocolValue> inner = ListProtocolValue::create();
    inner->addValue(StringProtocolValue::create(String("in")).get());
    SmartPtr<ListProtocolValue> outer = ListProtocolValue::create();
    outer->addValue(inner.get());
    outer->addValue(VoidProtocolValue::create().get());
    // The same inner list is added a second time and must be converted in full again. The guard
    // against cycles may therefore skip only lists whose conversion is still under way, not those
    // already finished.
    outer->addValue(inner.get());
    EXPECT_EQ(describe(outer->getValueAsObject(end.get()).get()), "list[list[String 'in'],none,list[String 'in']]");
}

TEST_F(ProtocolValueTest, AListThatHoldsItselfConvertsWithAnEmptySlotInsteadOfRecursingForEver) {
    // A back-reference on the wire can make a list its own element.
    SmartPtr<ListProtocolValue> list = ListProtocolValue::create();
    // Builds both kinds of cycle: the list reaches itself through inner and also directly. While
    // the outer list is being converted, either way back to it gives an empty slot, hence
    // list[none] for inner and none for the last element.
    list->addValue(Int32ProtocolValue::create(1).get());
    SmartPtr<ListProtocolValue> inner = ListProtocolValue::create();
    inner->addValue(list.get());
    list->addValue(inner.get());
    list->addValue(list.get());
    EXPECT_EQ(describe(list->getValueAsObject(end.get()).get()), "list[Int32 1,list[none],none]");
    // The list and inner hold references to each other, so their counts would never reach zero.
    // Emptying the list breaks the cycle and lets both be freed.
    list->clearValues();
}

TEST_F(ProtocolValueTest, AnEnumerationConstantTravelsAsItsQualifiedNameAndIdAndComesBackAsTheModelsConstant) {
    SmartPtr<ProtocolValue> value = ProtocolValue::create(testmodel::Shade::DARK, end.get());
    EXPECT_EQ(bytesOf(value.get()), "00000015"
                                    "00000010"
                                    "746573745f6d6f64656c2e7368616465"
                                    "00000002");
    SmartPtr<ModelObject> read = readBack(bytesOf(value.get()));
    // Name and id are looked up in the end's model, and the result is the model's own constant,
    // which callers can compare by address.
    EXPECT_EQ(static_cast<ProtocolValue*>(read.get())->getValueAsObject(end.get()).get(), testmodel::Shade::DARK);
}

// Covers both lookups that can miss: a known enumeration without a constant of id 5, and an
// enumeration name the model does not have.
TEST_F(ProtocolValueTest, AnEnumerationValueTheModelDoesNotKnowGivesNoObject) {
    EXPECT_EQ(EnumValueProtocolValue::create(String("test_model.shade"), 5)->getValueAsObject(end.get()), nullptr);
    EXPECT_EQ(EnumValueProtocolValue::create(String("test_model.colour"), 1)->getValueAsObject(end.get()), nullptr);
}

TEST_F(ProtocolValueTest, ListIndexIsByIdentityNotByContent) {
    SmartPtr<ListProtocolValue> list = ListProtocolValue::create();
    SmartPtr<Int32ProtocolValue> five = Int32ProtocolValue::create(5);
    SmartPtr<Int32ProtocolValue> otherFive = Int32ProtocolValue::create(5);
    list->addValue(five.get());
    EXPECT_EQ(list->getValueIndex(five.get()), 0u);
    // An element that is not found gives the size of the list, here 1, so callers must compare the
    // index with the size before they use it.
    EXPECT_EQ(list->getValueIndex(otherFive.get()), 1u);
    // One reference is the variable's and one the list's. Clearing the list gives up its own,
    // which brings the count back to 1.
    EXPECT_EQ(five->getRefCount(), 2);
    list->clearValues();
    EXPECT_EQ(five->getRefCount(), 1);
}

TEST_F(ProtocolValueTest, ACreatedValueIsOwnedOnlyByItsCaller) {
    SmartPtr<Object> argument(new base::core::Int32(1));
    SmartPtr<ProtocolValue> value = ProtocolValue::create(argument.get(), end.get());
    // A count of 1 means that creation left no extra reference behind, which would leak the value.
    // The argument's count shows that its content was copied and the box not retained.
    EXPECT_EQ(value->getRefCount(), 1);
    EXPECT_EQ(argument->getRefCount(), 1);
    EXPECT_EQ(value->getManagedObjectId(), 0);
}

using ProtocolValueDeathTest = ProtocolValueTest;

TEST_F(ProtocolValueDeathTest, AnArgumentOfAnUnnamedTypeStopsTheProcess) {
    // A subclass that adds nothing still has to be refused, because the kind of value is chosen by
    // exact type.
    struct DerivedInt32 : base::core::Int32 {
        DerivedInt32() : Int32(1) {}
    };
    // The first entry is the type that lists are converted back to: a received list cannot be
    // passed on as an argument, since only vectors of model objects are accepted. The last one
    // shows that unsigned 16-bit elements are not taken for int16_t.
    std::vector<std::function<SmartPtr<Object>()>> const arguments = {
        [] { return SmartPtr<Object>(new Vector<SmartPtr<Object>>()); },
        [] { return SmartPtr<Object>(new DerivedInt32); },
        [] { return SmartPtr<Object>(new Vector<uint16_t>({1})); },
    };
    for (auto const& make : arguments) {
        // Built in the parent as well, because the expected message contains the argument's class
        // name.
        SmartPtr<Object> argument = make();
        EXPECT_DEATH(ProtocolValue::create(argument.get(), end.get()),
                     std::string("Illegal state: Cannot create a value object for an object of type ") +
                         argument->getClassName());
    }
}

// In a child process: the pools are process-wide and may be set up only while nothing else uses them.
TEST(ProtocolValuePools, BoolAndDoubleValuesUseTheirPoolAndFallBackToTheHeapWhenItIsFull) {
    // The block counts below are exact, so anything the protocol model allocates on first use must
    // be allocated before the pools are set up.
    ProtocolModel::getInstance();
    // The pools get 32 blocks each. Thirty-two bool values fill the 32-byte pool, and two double
    // values, one from create() and one from the class's allocate(), take two 64-byte blocks. The
    // next bool value must lie outside the full pool and leave its count at 32. Dropping the
    // references must bring both counts to 0. The child can report only through its exit code, so
    // the checks are gathered in ok and 0 means that they held.
    EXPECT_EXIT(
        {
            base::core::TemporaryAllocator::initializeStaticAllocatorSize(32, 32, 32, 32, 32, 32);
            base::core::TemporaryAllocator* pool32 = base::core::getAllocatorForSize(32);
            base::core::TemporaryAllocator* pool64 = base::core::getAllocatorForSize(64);
            bool ok = true;
            std::vector<SmartPtr<ModelObject>> values;
            for (int i = 0; i < 32; ++i)
                values.push_back(BoolProtocolValue::create(i % 2 == 0));
            values.push_back(DoubleProtocolValue::create(1.0));
            values.push_back(DoubleProtocolValueClass::getInstance()->allocate());
            ok = ok && pool32->getNumBlocksInUse() == 32 && pool64->getNumBlocksInUse() == 2;
            for (int i = 0; i < 32; ++i)
                ok = ok && pool32->contains(values[i].get());
            ok = ok && pool64->contains(values[32].get()) && pool64->contains(values[33].get());
            SmartPtr<ModelObject> extra = BoolProtocolValue::create(true);
            ok = ok && !pool32->contains(extra.get()) && pool32->getNumBlocksInUse() == 32;
            extra = nullptr;
            values.clear();
            ok = ok && pool32->getNumBlocksInUse() == 0 && pool64->getNumBlocksInUse() == 0;
            std::exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace
