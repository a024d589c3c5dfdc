/*
 * Turns the kind that an input announces into the read calls that fetch, convert or drop the
 * value. The base readAs methods refuse by throwing, and each derived identifier overrides just
 * the forms its kind may be read as, so the overrides together make up the conversion table. The
 * reading position lives in the ObjectInput passed in; an identifier holds nothing but its name.
 * Objects and lists are dropped by recursion, each child through the skip of its own kind. The
 * singletons must be constructed before a lookup by name, because get compares their stored names.
 */
#include "pindra/io/TypeIdentifier.h"

#include "base/core/Exception.h"
#include "base/core/ProcessStart.h"
#include "base/core/StringBuilder.h"
#include "pindra/io/CannotConvertTypeException.h"
#include "pindra/io/InvalidUUIDException.h"
#include "pindra/io/ObjectInput.h"

#include <limits>

namespace pindra::io {

using base::core::String;
using base::core::StringBuilder;

// Constructed in this order during static initialisation.
ByteTypeIdentifier gByte QUENDA_AT_PROCESS_START(3);
Int16TypeIdentifier gInt16 QUENDA_AT_PROCESS_START(3);
Int32TypeIdentifier gInt32 QUENDA_AT_PROCESS_START(3);
Int64TypeIdentifier gInt64 QUENDA_AT_PROCESS_START(3);
BoolTypeIdentifier gBool QUENDA_AT_PROCESS_START(3);
FloatTypeIdentifier gFloat QUENDA_AT_PROCESS_START(3);
DoubleTypeIdentifier gDouble QUENDA_AT_PROCESS_START(3);
StringTypeIdentifier gString QUENDA_AT_PROCESS_START(3);
UUIDTypeIdentifier gUUID QUENDA_AT_PROCESS_START(3);
ObjectTypeIdentifier gObject QUENDA_AT_PROCESS_START(3);
ObjectReferenceTypeIdentifier gObjectReference QUENDA_AT_PROCESS_START(3);
ExternalObjectReferenceTypeIdentifier gExternalObjectReference QUENDA_AT_PROCESS_START(3);
NullObjectTypeIdentifier gNullObject QUENDA_AT_PROCESS_START(3);
ObjectListTypeIdentifier gObjectList QUENDA_AT_PROCESS_START(3);
ByteArrayTypeIdentifier gByteArray QUENDA_AT_PROCESS_START(3);
Int16ArrayTypeIdentifier gInt16Array QUENDA_AT_PROCESS_START(3);
Int32ArrayTypeIdentifier gInt32Array QUENDA_AT_PROCESS_START(3);
Int64ArrayTypeIdentifier gInt64Array QUENDA_AT_PROCESS_START(3);
FloatArrayTypeIdentifier gFloatArray QUENDA_AT_PROCESS_START(3);
DoubleArrayTypeIdentifier gDoubleArray QUENDA_AT_PROCESS_START(3);
StringArrayTypeIdentifier gStringArray QUENDA_AT_PROCESS_START(3);
BoolArrayTypeIdentifier gBoolArray QUENDA_AT_PROCESS_START(3);
StringToObjectMapTypeIdentifier gStringToObjectMap QUENDA_AT_PROCESS_START(3);

// Addresses are constants, so these are valid before any constructor above has run.
TypeIdentifier* const TypeIdentifier::BYTE = &gByte;
// The pointers are const but the identifiers they point to are not, because skip and the readAs
// methods are non-const members.
TypeIdentifier* const TypeIdentifier::INT16 = &gInt16;
TypeIdentifier* const TypeIdentifier::INT32 = &gInt32;
TypeIdentifier* const TypeIdentifier::INT64 = &gInt64;
TypeIdentifier* const TypeIdentifier::BOOL = &gBool;
TypeIdentifier* const TypeIdentifier::FLOAT = &gFloat;
TypeIdentifier* const TypeIdentifier::DOUBLE = &gDouble;
TypeIdentifier* const TypeIdentifier::STRING = &gString;
TypeIdentifier* const TypeIdentifier::UUID = &gUUID;
TypeIdentifier* const TypeIdentifier::OBJECT = &gObject;
TypeIdentifier* const TypeIdentifier::OBJECT_REFERENCE = &gObjectReference;
TypeIdentifier* const TypeIdentifier::EXTERNAL_OBJECT_REFERENCE = &gExternalObjectReference;
TypeIdentifier* const TypeIdentifier::NULL_OBJECT = &gNullObject;
TypeIdentifier* const TypeIdentifier::OBJECT_LIST = &gObjectList;
TypeIdentifier* const TypeIdentifier::BYTE_ARRAY = &gByteArray;
TypeIdentifier* const TypeIdentifier::INT16_ARRAY = &gInt16Array;
TypeIdentifier* const TypeIdentifier::INT32_ARRAY = &gInt32Array;
TypeIdentifier* const TypeIdentifier::INT64_ARRAY = &gInt64Array;
TypeIdentifier* const TypeIdentifier::FLOAT_ARRAY = &gFloatArray;
TypeIdentifier* const TypeIdentifier::DOUBLE_ARRAY = &gDoubleArray;
TypeIdentifier* const TypeIdentifier::STRING_ARRAY = &gStringArray;
TypeIdentifier* const TypeIdentifier::BOOL_ARRAY = &gBoolArray;
TypeIdentifier* const TypeIdentifier::STRING_TO_OBJECT_MAP = &gStringToObjectMap;

// Searches the table from the front and compares names, so "int32" stops at the third entry. An
// unknown name runs through the whole table and gives null, which the caller has to check for
// before using the result.
TypeIdentifier* TypeIdentifier::get(String const& name) {
    // The external reference is left out of the lookup on purpose: the peer never names it.
    static TypeIdentifier* const BY_NAME[] = {
        BYTE,         INT16,       INT32,       INT64,       BOOL,        FLOAT,       DOUBLE,
        STRING,       UUID,        OBJECT,      OBJECT_REFERENCE,         NULL_OBJECT, OBJECT_LIST,
        BYTE_ARRAY,   INT16_ARRAY, INT32_ARRAY, INT64_ARRAY, FLOAT_ARRAY, DOUBLE_ARRAY, STRING_ARRAY,
        BOOL_ARRAY,   STRING_TO_OBJECT_MAP,
    };
    // The table holds addresses and the names are read from the singletons themselves, so a name
    // is spelled in one place only. A new kind has to be added to the table as well, or get will
    // not find it.
    for (TypeIdentifier* type : BY_NAME)
        if (type->getName() == name)
            return type;
    return nullptr;
}

// The default for a conversion that is not allowed. The input is left untouched, so the value is
// still unread when the exception leaves. A string value asked for as int32 ends here even if its
// text is "12", since strings are not parsed into numbers.
int32_t TypeIdentifier::readAsInt32(ObjectInput*) {
    throw CannotConvertTypeException(this, INT32);
}

int64_t TypeIdentifier::readAsInt64(ObjectInput*) {
    throw CannotConvertTypeException(this, INT64);
}

float TypeIdentifier::readAsFloat(ObjectInput*) {
    throw CannotConvertTypeException(this, FLOAT);
}

double TypeIdentifier::readAsDouble(ObjectInput*) {
    throw CannotConvertTypeException(this, DOUBLE);
}

// Reached by the integer kinds too: bool, float and double can be read as text, but a byte, int16,
// int32 or int64 cannot.
String TypeIdentifier::readAsString(ObjectInput*) {
    throw CannotConvertTypeException(this, STRING);
}

int32_t TypeIdentifier::readAsObjectReference(ObjectInput*) {
    throw CannotConvertTypeException(this, OBJECT_REFERENCE);
}

String TypeIdentifier::readAsExternalObjectReference(ObjectInput*) {
    throw CannotConvertTypeException(this, EXTERNAL_OBJECT_REFERENCE);
}

// Conversion between bool and numbers goes one way. A bool can be read as 1 or 0, but a number
// asked for as bool ends here, because BoolTypeIdentifier alone overrides this method.
bool TypeIdentifier::readAsBool(ObjectInput*) {
    throw CannotConvertTypeException(this, BOOL);
}

// Arrays are not converted element by element. A single int16 can be read as int32, yet an int16[]
// asked for as int32[] throws, and the caller's vector is left as it was.
void TypeIdentifier::readAsBoolArray(ObjectInput*, std::vector<bool>&) {
    throw CannotConvertTypeException(this, BOOL_ARRAY);
}

void TypeIdentifier::readAsByteArray(ObjectInput*, std::vector<unsigned char>&) {
    throw CannotConvertTypeException(this, BYTE_ARRAY);
}

void TypeIdentifier::readAsInt16Array(ObjectInput*, std::vector<short>&) {
    throw CannotConvertTypeException(this, INT16_ARRAY);
}

void TypeIdentifier::readAsInt32Array(ObjectInput*, std::vector<int32_t>&) {
    throw CannotConvertTypeException(this, INT32_ARRAY);
}

void TypeIdentifier::readAsInt64Array(ObjectInput*, std::vector<int64_t>&) {
    throw CannotConvertTypeException(this, INT64_ARRAY);
}

void TypeIdentifier::readAsFloatArray(ObjectInput*, std::vector<float>&) {
    throw CannotConvertTypeException(this, FLOAT_ARRAY);
}

void TypeIdentifier::readAsDoubleArray(ObjectInput*, std::vector<double>&) {
    throw CannotConvertTypeException(this, DOUBLE_ARRAY);
}

void TypeIdentifier::readAsStringArray(ObjectInput*, std::vector<String>&) {
    throw CannotConvertTypeException(this, STRING_ARRAY);
}

base::core::UUID TypeIdentifier::readAsUUID(ObjectInput*) {
    // Inside this body UUID means the static member TypeIdentifier::UUID, not the value class,
    // which is why the value class is written with its full namespace.
    throw CannotConvertTypeException(this, UUID);
}

// Byte, int16 and int32: sign-extended into the wider integers, converted into the reals.

void ByteTypeIdentifier::skip(ObjectInput* in) {
    // The result is dropped on purpose: the read itself is what moves the input past the value.
    // The other scalar skips work the same way.
    in->readByte();
}

int32_t ByteTypeIdentifier::readAsInt32(ObjectInput* in) {
    return in->readByte();
}

int64_t ByteTypeIdentifier::readAsInt64(ObjectInput* in) {
    return in->readByte();
}

float ByteTypeIdentifier::readAsFloat(ObjectInput* in) {
    return static_cast<float>(in->readByte());
}

double ByteTypeIdentifier::readAsDouble(ObjectInput* in) {
    return static_cast<double>(in->readByte());
}

void Int16TypeIdentifier::skip(ObjectInput* in) {
    in->readInt16();
}

int32_t Int16TypeIdentifier::readAsInt32(ObjectInput* in) {
    return in->readInt16();
}

int64_t Int16TypeIdentifier::readAsInt64(ObjectInput* in) {
    return in->readInt16();
}

float Int16TypeIdentifier::readAsFloat(ObjectInput* in) {
    // Exact for any 16-bit value, since a float holds integers up to 16777216 without loss.
    return static_cast<float>(in->readInt16());
}

double Int16TypeIdentifier::readAsDouble(ObjectInput* in) {
    return static_cast<double>(in->readInt16());
}

void Int32TypeIdentifier::skip(ObjectInput* in) {
    in->readInt32();
}

int32_t Int32TypeIdentifier::readAsInt32(ObjectInput* in) {
    return in->readInt32();
}

int64_t Int32TypeIdentifier::readAsInt64(ObjectInput* in) {
    return in->readInt32();
}

float Int32TypeIdentifier::readAsFloat(ObjectInput* in) {
    // Large values may be rounded, because a float has 24 significant bits: 16777217 becomes
    // 16777216. Nothing is thrown for the lost precision.
    return static_cast<float>(in->readInt32());
}

double Int32TypeIdentifier::readAsDouble(ObjectInput* in) {
    // Exact, unlike the float form: a double has 53 significant bits, more than any int32 needs.
    return static_cast<double>(in->readInt32());
}

void Int64TypeIdentifier::skip(ObjectInput* in) {
    in->readInt64();
}

int32_t Int64TypeIdentifier::readAsInt32(ObjectInput* in) {
    int64_t value = in->readInt64();
    // Both limits are widened to int64 for the comparison, so nothing wraps. 2147483647 passes and
    // 2147483648 throws. By then the value has been consumed, so a caller that catches the
    // exception must not skip it again.
    if (value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<int32_t>::max())
        throw CannotConvertTypeException(this, INT32);
    return static_cast<int32_t>(value);
}

int64_t Int64TypeIdentifier::readAsInt64(ObjectInput* in) {
    return in->readInt64();
}

float Int64TypeIdentifier::readAsFloat(ObjectInput* in) {
    return static_cast<float>(in->readInt64());
}

double Int64TypeIdentifier::readAsDouble(ObjectInput* in) {
    // Integers beyond 9007199254740992 in magnitude may be rounded: 9007199254740993 becomes
    // 9007199254740992. The float form above starts rounding much earlier, past 16777216.
    return static_cast<double>(in->readInt64());
}

void BoolTypeIdentifier::skip(ObjectInput* in) {
    in->readBoolean();
}

bool BoolTypeIdentifier::readAsBool(ObjectInput* in) {
    return in->readBoolean();
}

int32_t BoolTypeIdentifier::readAsInt32(ObjectInput* in) {
    return in->readBoolean() ? 1 : 0;
}

int64_t BoolTypeIdentifier::readAsInt64(ObjectInput* in) {
    return in->readBoolean() ? 1 : 0;
}

float BoolTypeIdentifier::readAsFloat(ObjectInput* in) {
    return in->readBoolean() ? 1.0f : 0.0f;
}

double BoolTypeIdentifier::readAsDouble(ObjectInput* in) {
    return in->readBoolean() ? 1.0 : 0.0;
}

String BoolTypeIdentifier::readAsString(ObjectInput* in) {
    // The text is one of these two lower-case words, whatever spelling the encoding itself uses
    // for a bool.
    return String(in->readBoolean() ? "true" : "false");
}

void FloatTypeIdentifier::skip(ObjectInput* in) {
    in->readFloat();
}

float FloatTypeIdentifier::readAsFloat(ObjectInput* in) {
    return in->readFloat();
}

double FloatTypeIdentifier::readAsDouble(ObjectInput* in) {
    // Exact, as every float value is also a double. The result keeps the float's own rounding, so
    // a stored 0.1 does not become the double nearest to 0.1.
    return static_cast<double>(in->readFloat());
}

String FloatTypeIdentifier::readAsString(ObjectInput* in) {
    StringBuilder text;
    // The float overload of append decides the digits, so the text may differ from the one
    // DoubleTypeIdentifier gives for the same number.
    text.append(in->readFloat());
    return String(text);
}

void DoubleTypeIdentifier::skip(ObjectInput* in) {
    in->readDouble();
}

double DoubleTypeIdentifier::readAsDouble(ObjectInput* in) {
    return in->readDouble();
}

float DoubleTypeIdentifier::readAsFloat(ObjectInput* in) {
    return static_cast<float>(in->readDouble());
}

String DoubleTypeIdentifier::readAsString(ObjectInput* in) {
    StringBuilder text;
    text.append(in->readDouble());
    return String(text);
}

void StringTypeIdentifier::skip(ObjectInput* in) {
    in->readString();
}

String StringTypeIdentifier::readAsString(ObjectInput* in) {
    return in->readString();
}

base::core::UUID StringTypeIdentifier::readAsUUID(ObjectInput* in) {
    // Kept outside the try block so that the handler can still put the offending text into the new
    // exception.
    String text = in->readString();
    try {
        return base::core::UUID(text);
    } catch (base::core::InvalidUUIDException const&) {
        // Replaces the base library's exception with the one from pindra::io, so callers of the
        // readAs methods deal with this namespace's error type. The string has been consumed
        // already when this is thrown.
        throw pindra::io::InvalidUUIDException(text);
    }
}

void UUIDTypeIdentifier::skip(ObjectInput* in) {
    in->readUUID();
}

base::core::UUID UUIDTypeIdentifier::readAsUUID(ObjectInput* in) {
    return in->readUUID();
}

void ObjectTypeIdentifier::skip(ObjectInput* in) {
    in->readObjectBegin();
    // Tested before each property, so an empty object reads only its begin and end. For an object
    // with an int32 and a nested object, the first pass reads one number and the second enters
    // this method again for the inner object.
    while (!in->isEndOfObject()) {
        in->readPropertyBegin();
        // The kind must be asked for after the property has begun and before its value is read,
        // since it selects the skip that consumes exactly that value.
        in->readPropertyValueType()->skip(in);
        in->readPropertyEnd();
    }
    in->readObjectEnd();
}

void ObjectReferenceTypeIdentifier::skip(ObjectInput* in) {
    in->readObjectReference();
}

// Gives the id as the input holds it; the object it refers to is not looked up here.
int32_t ObjectReferenceTypeIdentifier::readAsObjectReference(ObjectInput* in) {
    return in->readObjectReference();
}

void ExternalObjectReferenceTypeIdentifier::skip(ObjectInput* in) {
    in->readExternalObjectReference();
}

String ExternalObjectReferenceTypeIdentifier::readAsExternalObjectReference(ObjectInput* in) {
    return in->readExternalObjectReference();
}

void NullObjectTypeIdentifier::skip(ObjectInput*) {}

void ObjectListTypeIdentifier::skip(ObjectInput* in) {
    in->readObjectListBegin();
    // Each item announces its own kind, so one list may mix objects, references and nulls. A null
    // item reads nothing more in its skip, because announcing it has already moved the input on.
    while (!in->isEndOfObjectList())
        in->readObjectListItemType()->skip(in);
    in->readObjectListEnd();
}

void ByteArrayTypeIdentifier::skip(ObjectInput* in) {
    // The input has no call here for passing over an array, so the elements are read into a local
    // vector that is freed on return. The other array skips do the same.
    std::vector<unsigned char> dropped;
    in->readByteArray(&dropped);
}

void ByteArrayTypeIdentifier::readAsByteArray(ObjectInput* in, std::vector<unsigned char>& values) {
    // The caller's vector goes straight to the input, with no copy in between.
    in->readByteArray(&values);
}

void Int16ArrayTypeIdentifier::skip(ObjectInput* in) {
    std::vector<short> dropped;
    in->readInt16Array(&dropped);
}

void Int16ArrayTypeIdentifier::readAsInt16Array(ObjectInput* in, std::vector<short>& values) {
    in->readInt16Array(&values);
}

void Int32ArrayTypeIdentifier::skip(ObjectInput* in) {
    std::vector<int32_t> dropped;
    in->readInt32Array(&dropped);
}

void Int32ArrayTypeIdentifier::readAsInt32Array(ObjectInput* in, std::vector<int32_t>& values) {
    in->readInt32Array(&values);
}

void Int64ArrayTypeIdentifier::skip(ObjectInput* in) {
    std::vector<int64_t> dropped;
    in->readInt64Array(&dropped);
}

void Int64ArrayTypeIdentifier::readAsInt64Array(ObjectInput* in, std::vector<int64_t>& values) {
    in->readInt64Array(&values);
}

void FloatArrayTypeIdentifier::skip(ObjectInput* in) {
    std::vector<float> dropped;
    in->readFloatArray(&dropped);
}

void FloatArrayTypeIdentifier::readAsFloatArray(ObjectInput* in, std::vector<float>& values) {
    in->readFloatArray(&values);
}

void DoubleArrayTypeIdentifier::skip(ObjectInput* in) {
    std::vector<double> dropped;
    in->readDoubleArray(&dropped);
}

void DoubleArrayTypeIdentifier::readAsDoubleArray(ObjectInput* in, std::vector<double>& values) {
    in->readDoubleArray(&values);
}

void StringArrayTypeIdentifier::skip(ObjectInput* in) {
    std::vector<String> dropped;
    in->readStringArray(&dropped);
}

void StringArrayTypeIdentifier::readAsStringArray(ObjectInput* in, std::vector<String>& values) {
    in->readStringArray(&values);
}

void BoolArrayTypeIdentifier::skip(ObjectInput* in) {
    std::vector<bool> dropped;
    in->readBoolArray(&dropped);
}

void BoolArrayTypeIdentifier::readAsBoolArray(ObjectInput* in, std::vector<bool>& values) {
    in->readBoolArray(&values);
}

// Reads key and value in turn until the input reports the end, so an empty map reads only its
// begin and end.
void StringToObjectMapTypeIdentifier::skip(ObjectInput* in) {
    in->readStringToObjectMapBegin();
    while (!in->isEndOfMap()) {
        in->readStringToObjectMapKey();
        // Map values are not asked for their kind, unlike list items: each one is read as a whole
        // object, so the object singleton is called directly.
        gObject.skip(in);
    }
    in->readStringToObjectMapEnd();
}

} // namespace pindra::io
