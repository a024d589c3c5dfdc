/*
 * Checks how a value stored as one kind is read back as another, with inputs scripted token by
 * token. A test queues the tokens of a value, calls a reader or skip on the kind's singleton and
 * compares the result; where consumption matters, remaining() tells what is left. Kinds are
 * compared by pointer, since the named constants point at global objects. Two failures are kept
 * apart: a conversion the kind does not offer leaves the input untouched, while an int64 too large
 * for an int32 is read first and then refused. The last two tests cover the validity and text of
 * class and property identifiers.
 */
#include "pindra/io/CannotConvertTypeException.h"
#include "pindra/io/ClassIdentifier.h"
#include "pindra/io/InvalidUUIDException.h"
#include "pindra/io/PropertyIdentifier.h"
#include "pindra/io/TypeIdentifier.h"
#include "pindra/test/ScriptedObjectInput.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

using base::core::SmartPtr;
using base::core::String;
using pindra::io::CannotConvertTypeException;
using pindra::io::ClassIdentifier;
using pindra::io::PropertyIdentifier;
using pindra::io::TypeIdentifier;
using pindra::test::ScriptedObjectInput;
using pindra::test::Token;

namespace {

// Queues the tokens in the order given and hands back the owning pointer. Callers that pass
// script(...).get() straight to a reader rely on the temporary living until the end of that full
// expression; a test that looks at the input afterwards has to keep the pointer in a variable.
SmartPtr<ScriptedObjectInput> script(std::initializer_list<Token> tokens) {
    SmartPtr<ScriptedObjectInput> in(new ScriptedObjectInput);
    for (Token const& token : tokens)
        in->add(token);
    return in;
}

// Converts to std::string so that the test macros compare contents with a literal and can print
// both sides on a mismatch.
std::string text(String const& s) {
    return s.getStdString();
}

} // namespace

// Ties three things together for each kind: the public constant, the global object behind it and
// the name. Since other tests compare kinds by address, a constant that pointed at a second object
// with the same name would break them.
TEST(TypeIdentifier, TwentyThreeSingletonsWithTheirNames) {
    struct Case {
        TypeIdentifier* constant;
        TypeIdentifier* singleton;
        char const* name;
    } const cases[] = {
        {TypeIdentifier::BYTE, &pindra::io::gByte, "byte"},
        {TypeIdentifier::INT16, &pindra::io::gInt16, "int16"},
        {TypeIdentifier::INT32, &pindra::io::gInt32, "int32"},
        {TypeIdentifier::INT64, &pindra::io::gInt64, "int64"},
        {TypeIdentifier::BOOL, &pindra::io::gBool, "bool"},
        {TypeIdentifier::FLOAT, &pindra::io::gFloat, "float"},
        {TypeIdentifier::DOUBLE, &pindra::io::gDouble, "double"},
        {TypeIdentifier::STRING, &pindra::io::gString, "string"},
        {TypeIdentifier::UUID, &pindra::io::gUUID, "UUID"},
        {TypeIdentifier::OBJECT, &pindra::io::gObject, "object"},
        {TypeIdentifier::OBJECT_REFERENCE, &pindra::io::gObjectReference, "object_ref"},
        {TypeIdentifier::EXTERNAL_OBJECT_REFERENCE, &pindra::io::gExternalObjectReference, "ext_object_ref"},
        {TypeIdentifier::NULL_OBJECT, &pindra::io::gNullObject, "null"},
        {TypeIdentifier::OBJECT_LIST, &pindra::io::gObjectList, "object_list"},
        {TypeIdentifier::BYTE_ARRAY, &pindra::io::gByteArray, "byte[]"},
        {TypeIdentifier::INT16_ARRAY, &pindra::io::gInt16Array, "int16[]"},
        {TypeIdentifier::INT32_ARRAY, &pindra::io::gInt32Array, "int32[]"},
        {TypeIdentifier::INT64_ARRAY, &pindra::io::gInt64Array, "int64[]"},
        {TypeIdentifier::FLOAT_ARRAY, &pindra::io::gFloatArray, "float[]"},
        {TypeIdentifier::DOUBLE_ARRAY, &pindra::io::gDoubleArray, "double[]"},
        {TypeIdentifier::STRING_ARRAY, &pindra::io::gStringArray, "string[]"},
        {TypeIdentifier::BOOL_ARRAY, &pindra::io::gBoolArray, "bool[]"},
        {TypeIdentifier::STRING_TO_OBJECT_MAP, &pindra::io::gStringToObjectMap, "map<string,object>"},
    };
    for (Case const& c : cases) {
        // Adds the kind's name to failure messages, which would otherwise not tell which row of
        // the table failed.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.constant, c.singleton);
        EXPECT_EQ(text(c.constant->getName()), c.name);
        // Every name but the external reference's is found, as that very object.
        TypeIdentifier* expected = std::string(c.name) == "ext_object_ref" ? nullptr : c.constant;
        EXPECT_EQ(TypeIdentifier::get(String(c.name)), expected);
    }
}

// Lookup by name neither folds case nor trims: "UUID" is found while "uuid" is not, and the
// trailing space in "int32 " is enough to miss. A miss gives null instead of an exception, so
// callers have to test the result.
TEST(TypeIdentifier, LookupIsExactAndCaseSensitive) {
    EXPECT_EQ(TypeIdentifier::get(String("UUID")), TypeIdentifier::UUID);
    EXPECT_EQ(TypeIdentifier::get(String("uuid")), nullptr);
    EXPECT_EQ(TypeIdentifier::get(String("")), nullptr);
    EXPECT_EQ(TypeIdentifier::get(String("int32 ")), nullptr);
    EXPECT_EQ(TypeIdentifier::get(String("Bool")), nullptr);
}

// The token is read in the width of the kind the method is called on and only then converted to
// the type asked for. The negative inputs check sign extension: a byte of -1 has to arrive as -1
// and not as 255.
TEST(TypeIdentifier, IntegersWidenAndConvert) {
    EXPECT_EQ(TypeIdentifier::INT16->readAsInt32(script({Token::number(Token::INT16, -2)}).get()), -2);
    // The lowest int16 has no positive counterpart in that width, so it catches a conversion that
    // goes through the magnitude.
    EXPECT_EQ(TypeIdentifier::INT16->readAsInt64(script({Token::number(Token::INT16, -32768)}).get()), -32768);
    EXPECT_EQ(TypeIdentifier::BYTE->readAsDouble(script({Token::number(Token::BYTE, -128)}).get()), -128.0);
    EXPECT_EQ(TypeIdentifier::BYTE->readAsInt32(script({Token::number(Token::BYTE, -1)}).get()), -1);
    EXPECT_EQ(TypeIdentifier::INT32->readAsInt64(script({Token::number(Token::INT32, -5)}).get()), -5);
    EXPECT_EQ(TypeIdentifier::INT32->readAsFloat(script({Token::number(Token::INT32, 3)}).get()), 3.0f);
    EXPECT_EQ(TypeIdentifier::INT64->readAsInt64(script({Token::number(Token::INT64, INT64_MIN)}).get()), INT64_MIN);
    // 2^40 lies beyond the int32 range but is exact in a double, so plain equality works and a
    // detour through 32 bits would show.
    EXPECT_EQ(TypeIdentifier::INT64->readAsDouble(script({Token::number(Token::INT64, 1LL << 40)}).get()),
              1099511627776.0);
}

// Narrowing is offered for int64, but only for values that an int32 can hold; the check needs the
// value, so the token is gone even when the call throws.
TEST(TypeIdentifier, Int64ReadAsInt32MustFitAndIsConsumedEitherWay) {
    // Both limits are inclusive. The expected minimum is written as -2147483647 - 1 because
    // 2147483648 by itself does not fit an int.
    EXPECT_EQ(TypeIdentifier::INT64->readAsInt32(script({Token::number(Token::INT64, -2147483648LL)}).get()),
              -2147483647 - 1);
    EXPECT_EQ(TypeIdentifier::INT64->readAsInt32(script({Token::number(Token::INT64, 2147483647LL)}).get()),
              2147483647);
    // One past each limit: 2147483648 is the maximum plus one, and -2147483649 the minimum minus
    // one.
    for (int64_t tooLarge : {2147483648LL, -2147483649LL}) {
        SCOPED_TRACE(tooLarge);
        // Held in a variable because the input is examined after the exception has been caught.
        auto in = script({Token::number(Token::INT64, tooLarge)});
        try {
            TypeIdentifier::INT64->readAsInt32(in.get());
            // FAIL records the failure and returns from the test; it does not throw, so the
            // handler below cannot swallow it.
            FAIL() << "no exception";
        } catch (CannotConvertTypeException const& e) {
            EXPECT_EQ(text(e.getMessage()), "Cannot convert a value from type int64 to type int32.");
            EXPECT_EQ(e.getFromType(), TypeIdentifier::INT64);
            EXPECT_EQ(e.getToType(), TypeIdentifier::INT32);
            // The failed range check is itself the origin of the error, so there is no underlying
            // exception to report.
            EXPECT_EQ(e.getCause(), nullptr);
        }
        // Zero tokens left shows that the value was consumed before the refusal, unlike the
        // refused conversions further down, which leave their token in place.
        EXPECT_EQ(in->remaining(), 0u);
    }
}

// A boolean converts to 1 or 0 in the numeric readers but to the words "true" and "false" as text,
// not to "1" and "0".
TEST(TypeIdentifier, BooleansAsNumbersAndText) {
    EXPECT_EQ(TypeIdentifier::BOOL->readAsFloat(script({Token::number(Token::BOOLEAN, 1)}).get()), 1.0f);
    EXPECT_EQ(TypeIdentifier::BOOL->readAsFloat(script({Token::number(Token::BOOLEAN, 0)}).get()), 0.0f);
    EXPECT_EQ(TypeIdentifier::BOOL->readAsInt64(script({Token::number(Token::BOOLEAN, 1)}).get()), 1);
    EXPECT_EQ(TypeIdentifier::BOOL->readAsDouble(script({Token::number(Token::BOOLEAN, 0)}).get()), 0.0);
    EXPECT_EQ(text(TypeIdentifier::BOOL->readAsString(script({Token::number(Token::BOOLEAN, 1)}).get())), "true");
    EXPECT_EQ(text(TypeIdentifier::BOOL->readAsString(script({Token::number(Token::BOOLEAN, 0)}).get())), "false");
    EXPECT_TRUE(TypeIdentifier::BOOL->readAsBool(script({Token::number(Token::BOOLEAN, 1)}).get()));
}

// Whole values keep a fractional part in the text, so 5 reads as "5.0". The same ending follows
// the exponent form: 1000000 gives "1e+06.0".
TEST(TypeIdentifier, RealsAsTextUseTheNumberFormatOfTheStringBuilder) {
    struct Case {
        Token token;
        TypeIdentifier* type;
        char const* expected;
    } const cases[] = {
        {Token::floating(Token::FLOAT, 5.0), TypeIdentifier::FLOAT, "5.0"},
        {Token::floating(Token::FLOAT, 0.25), TypeIdentifier::FLOAT, "0.25"},
        {Token::floating(Token::FLOAT, 1000000.0), TypeIdentifier::FLOAT, "1e+06.0"},
        {Token::floating(Token::DOUBLE, 2.0), TypeIdentifier::DOUBLE, "2.0"},
        {Token::floating(Token::DOUBLE, -0.5), TypeIdentifier::DOUBLE, "-0.5"},
    };
    for (Case const& c : cases)
        EXPECT_EQ(text(c.type->readAsString(script({c.token}).get())), c.expected);
}

TEST(TypeIdentifier, RealsWidenAndNarrow) {
    // The value passes through a float first, so the expected result is the widened 0.1f, about
    // 0.10000000149, and not the double 0.1.
    EXPECT_EQ(TypeIdentifier::FLOAT->readAsDouble(script({Token::floating(Token::FLOAT, 0.1)}).get()),
              static_cast<double>(0.1f));
    // Narrowed without a range check.
    EXPECT_TRUE(std::isinf(TypeIdentifier::DOUBLE->readAsFloat(script({Token::floating(Token::DOUBLE, 1e300)}).get())));
    EXPECT_EQ(TypeIdentifier::DOUBLE->readAsFloat(script({Token::floating(Token::DOUBLE, 0.5)}).get()), 0.5f);
}

// A string is the one kind here that is parsed into a UUID. When parsing fails, the exception
// carries the rejected text both inside its message and on its own through getUUID().
TEST(TypeIdentifier, StringsBecomeUUIDsOrFailWithTheText) {
    base::core::UUID parsed = TypeIdentifier::STRING->readAsUUID(
        script({Token::string(Token::STRING, "0123abcd-4567-89ab-cdef-0123456789ab")}).get());
    // Printing the parsed UUID has to reproduce the input, which also fixes the lower-case,
    // hyphenated form of the output.
    EXPECT_EQ(text(parsed.asString()), "0123abcd-4567-89ab-cdef-0123456789ab");
    try {
        TypeIdentifier::STRING->readAsUUID(script({Token::string(Token::STRING, "abc")}).get());
        FAIL() << "no exception";
    } catch (pindra::io::InvalidUUIDException const& e) {
        EXPECT_EQ(text(e.getMessage()), "Invalid UUID abc.");
        EXPECT_EQ(text(e.getUUID()), "abc");
        // The clone is reached through the base exception type, so the rejected text survives only
        // if clone() copies the derived part too. The smart pointer takes over the new object.
        SmartPtr<base::core::Exception> copy(e.clone());
        EXPECT_EQ(text(static_cast<pindra::io::InvalidUUIDException*>(copy.get())->getUUID()), "abc");
    }
}

// Each row names the kind that is asked, the reader called on it and the target kind the exception
// has to report. The readers are wrapped in lambdas because their signatures differ: some return a
// value and others fill a vector.
TEST(TypeIdentifier, RefusedConversionsNameBothKindsAndReadNothing) {
    struct Case {
        TypeIdentifier* from;
        std::function<void(TypeIdentifier*, ScriptedObjectInput*)> read;
        TypeIdentifier* to;
    } const cases[] = {
        {TypeIdentifier::STRING, [](TypeIdentifier* t, ScriptedObjectInput* in) { t->readAsInt32(in); },
         TypeIdentifier::INT32},
        {TypeIdentifier::STRING, [](TypeIdentifier* t, ScriptedObjectInput* in) { t->readAsDouble(in); },
         TypeIdentifier::DOUBLE},
        {TypeIdentifier::INT32, [](TypeIdentifier* t, ScriptedObjectInput* in) { t->readAsString(in); },
         TypeIdentifier::STRING},
        {TypeIdentifier::INT32, [](TypeIdentifier* t, ScriptedObjectInput* in) { t->readAsBool(in); },
         TypeIdentifier::BOOL},
        {TypeIdentifier::FLOAT, [](TypeIdentifier* t, ScriptedObjectInput* in) { t->readAsInt32(in); },
         TypeIdentifier::INT32},
        {TypeIdentifier::DOUBLE, [](TypeIdentifier* t, ScriptedObjectInput* in) { t->readAsInt64(in); },
         TypeIdentifier::INT64},
        {TypeIdentifier::UUID, [](TypeIdentifier* t, ScriptedObjectInput* in) { t->readAsString(in); },
         TypeIdentifier::STRING},
        {TypeIdentifier::OBJECT, [](TypeIdentifier* t, ScriptedObjectInput* in) { t->readAsObjectReference(in); },
         TypeIdentifier::OBJECT_REFERENCE},
        {TypeIdentifier::OBJECT_REFERENCE,
         [](TypeIdentifier* t, ScriptedObjectInput* in) { t->readAsExternalObjectReference(in); },
         TypeIdentifier::EXTERNAL_OBJECT_REFERENCE},
        {TypeIdentifier::INT32_ARRAY,
         [](TypeIdentifier* t, ScriptedObjectInput* in) {
             // Arrays do not widen element by element: an int32 array is refused as an int64 array
             // although a single int32 reads as an int64.
             std::vector<int64_t> values;
             t->readAsInt64Array(in, values);
         },
         TypeIdentifier::INT64_ARRAY},
        {TypeIdentifier::STRING,
         [](TypeIdentifier* t, ScriptedObjectInput* in) {
             // A single string is not accepted as an array of one.
             std::vector<String> values;
             t->readAsStringArray(in, values);
         },
         TypeIdentifier::STRING_ARRAY},
        {TypeIdentifier::BYTE, [](TypeIdentifier* t, ScriptedObjectInput* in) { t->readAsUUID(in); },
         TypeIdentifier::UUID},
    };
    for (Case const& c : cases) {
        // Built from the two kinds' own names, so the first row expects "Cannot convert a value
        // from type string to type int32."
        std::string expected =
            "Cannot convert a value from type " + text(c.from->getName()) + " to type " + text(c.to->getName()) + ".";
        SCOPED_TRACE(expected);
        // The token does not match most of the kinds asked, which does no harm because a refusal
        // has to come before the input is touched.
        auto in = script({Token::string(Token::STRING, "untouched")});
        try {
            c.read(c.from, in.get());
            FAIL() << "no exception";
        } catch (CannotConvertTypeException const& e) {
            EXPECT_EQ(text(e.getMessage()), expected);
            EXPECT_EQ(e.getFromType(), c.from);
            EXPECT_EQ(e.getToType(), c.to);
            SmartPtr<base::core::Exception> copy(e.clone());
            auto* cloned = dynamic_cast<CannotConvertTypeException*>(copy.get());
            // Stops here if the clone lost its class, since the next two lines dereference the
            // pointer.
            ASSERT_NE(cloned, nullptr);
            EXPECT_EQ(cloned->getFromType(), c.from);
            EXPECT_EQ(cloned->getToType(), c.to);
        }
        // The one token is still there, so a caller that catches the exception can go on reading
        // the same value in another way.
        EXPECT_EQ(in->remaining(), 1u);
    }
}

TEST(TypeIdentifier, ArrayKindsReadOnlyTheirOwnElementsAndAppend) {
    // Starts with an element to show that the reader appends: 7 stays in front and 1 and -2
    // follow. A caller that wants only the new values has to clear the vector first.
    std::vector<int32_t> ints{7};
    TypeIdentifier::INT32_ARRAY->readAsInt32Array(script({Token::array(Token::INT32_ARRAY, {1, -2})}).get(), ints);
    // The extra parentheses keep the preprocessor from splitting the macro argument at the commas
    // inside the braces.
    EXPECT_EQ(ints, (std::vector<int32_t>{7, 1, -2}));
    std::vector<String> strings;
    TypeIdentifier::STRING_ARRAY->readAsStringArray(script({Token::stringArray({"a", "b"})}).get(), strings);
    ASSERT_EQ(strings.size(), 2u);
    EXPECT_EQ(text(strings[1]), "b");
    std::vector<bool> bools;
    TypeIdentifier::BOOL_ARRAY->readAsBoolArray(script({Token::array(Token::BOOL_ARRAY, {1, 0})}).get(), bools);
    EXPECT_EQ(bools, (std::vector<bool>{true, false}));
}

// Skipping has to consume a value together with what is nested in it, and nothing after it. In the
// rows below a property or list item announces its kind before the value, a null item has no value
// token at all, and a map key is followed directly by its object.
TEST(TypeIdentifier, SkippingDropsExactlyOneValueOfTheKind) {
    using pindra::io::gInt32;
    // Each script ends in a marker that must still be there after the skip.
    Token const marker = Token::string(Token::STRING, "after");
    struct Case {
        char const* what;
        TypeIdentifier* type;
        std::vector<Token> value;
    } const cases[] = {
        {"null reads nothing", TypeIdentifier::NULL_OBJECT, {}},
        {"int16", TypeIdentifier::INT16, {Token::number(Token::INT16, 3)}},
        {"UUID", TypeIdentifier::UUID, {Token::uuidValue(base::core::UUID())}},
        {"object reference", TypeIdentifier::OBJECT_REFERENCE, {Token::number(Token::OBJECT_REFERENCE, 4)}},
        {"external reference", TypeIdentifier::EXTERNAL_OBJECT_REFERENCE,
         {Token::string(Token::EXTERNAL_REFERENCE, "key")}},
        {"double array", TypeIdentifier::DOUBLE_ARRAY, {Token::array(Token::DOUBLE_ARRAY, {1.5, 2.5})}},
        {"nested object",
         TypeIdentifier::OBJECT,
         {Token::objectBegin(ClassIdentifier(5)), Token::propertyBegin(PropertyIdentifier(1)),
          Token::typed(Token::VALUE_TYPE, &gInt32), Token::number(Token::INT32, 9), Token::of(Token::PROPERTY_END),
          Token::propertyBegin(PropertyIdentifier(2)), Token::typed(Token::VALUE_TYPE, TypeIdentifier::OBJECT),
          Token::objectBegin(ClassIdentifier(6)), Token::of(Token::OBJECT_END), Token::of(Token::PROPERTY_END),
          Token::of(Token::OBJECT_END)}},
        {"object list",
         TypeIdentifier::OBJECT_LIST,
         {Token::of(Token::LIST_BEGIN), Token::typed(Token::LIST_ITEM_TYPE, TypeIdentifier::OBJECT),
          Token::objectBegin(ClassIdentifier(5)), Token::of(Token::OBJECT_END),
          Token::typed(Token::LIST_ITEM_TYPE, TypeIdentifier::NULL_OBJECT),
          Token::typed(Token::LIST_ITEM_TYPE, TypeIdentifier::OBJECT_REFERENCE),
          Token::number(Token::OBJECT_REFERENCE, 1), Token::of(Token::LIST_END)}},
        {"map",
         TypeIdentifier::STRING_TO_OBJECT_MAP,
         {Token::of(Token::MAP_BEGIN), Token::string(Token::MAP_KEY, "k"), Token::objectBegin(ClassIdentifier(5)),
          Token::of(Token::OBJECT_END), Token::of(Token::MAP_END)}},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        // Filled by hand because script() takes an initializer list and the row holds a vector.
        SmartPtr<ScriptedObjectInput> in(new ScriptedObjectInput);
        for (Token const& token : c.value)
            in->add(token);
        in->add(marker);
        c.type->skip(in.get());
        // One token left rules out both errors: reading too far would leave none, and stopping
        // early, say at the end of the inner object, would leave more than one.
        ASSERT_EQ(in->remaining(), 1u);
        EXPECT_EQ(text(in->readString()), "after");
    }
}

// Either part is enough for validity: id 0 counts when a name is given, and a nonzero id counts
// without a name. Only the default identifier, with neither, is invalid here.
TEST(ClassIdentifier, ValidityAndText) {
    EXPECT_FALSE(ClassIdentifier().isValid());
    EXPECT_TRUE(ClassIdentifier(0, String("x")).isValid());
    EXPECT_TRUE(ClassIdentifier(7).isValid());
    EXPECT_EQ(text(ClassIdentifier(5).asString()), "className = , classID = 5");
    EXPECT_EQ(text(ClassIdentifier(12, String("core.object")).asString()), "className = core.object, classID = 12");
    // Ids from 2^31 upward print signed.
    EXPECT_EQ(text(ClassIdentifier(0x80000000u).asString()), "className = , classID = -2147483648");
    ClassIdentifier copy(ClassIdentifier(3, String("a")));
    EXPECT_EQ(copy.getClassID(), 3u);
    EXPECT_EQ(text(copy.getClassName()), "a");
}

// Property ids are signed and -1 is a valid one. A name alone is also enough and leaves the id at
// 0, so an id of 0 does not by itself mean an invalid identifier.
TEST(PropertyIdentifier, ValidityAndText) {
    EXPECT_FALSE(PropertyIdentifier().isValid());
    EXPECT_TRUE(PropertyIdentifier(String("name")).isValid());
    EXPECT_TRUE(PropertyIdentifier(-1).isValid());
    EXPECT_EQ(text(PropertyIdentifier(14).asString()), "propertyName = , propertyID = 14");
    EXPECT_EQ(text(PropertyIdentifier(String("UUID"), 15).asString()), "propertyName = UUID, propertyID = 15");
    EXPECT_EQ(PropertyIdentifier(String("x")).getId(), 0);
}
