// The kinds of value that the object encodings carry, one statically allocated singleton each.
//
// On reading, an input announces the kind of the next value as one of these; the definition that
// stores the value then asks the identifier for it in its own form (readAsInt32, readAsString ...),
// and the identifier reads it and converts it where a conversion is allowed, or throws
// CannotConvertTypeException without reading anything. skip drops one value of the kind, which is how
// unknown properties are passed over. Identifiers are compared by address. The singletons are made
// during static initialisation and never change: any thread.
#pragma once

#include "base/core/String.h"
#include "base/core/UUID.h"

#include <cstdint>
#include <vector>

namespace pindra::io {

// Declared only, because this header uses nothing but pointers to it. Code that calls methods on
// the input has to include its header.
class ObjectInput;

// The common interface of all kinds. Code that stores a value calls the readAs method for the form
// it needs and does not test the kind first; the virtual call picks the conversion or the refusal.
class TypeIdentifier {
public:
    // These have the base type, so they can be compared directly with what an input announces or
    // what get returns.
    static TypeIdentifier* const BYTE;
    static TypeIdentifier* const INT16;
    static TypeIdentifier* const INT32;
    static TypeIdentifier* const INT64;
    static TypeIdentifier* const BOOL;
    static TypeIdentifier* const FLOAT;
    static TypeIdentifier* const DOUBLE;
    static TypeIdentifier* const STRING;
    static TypeIdentifier* const UUID;
    static TypeIdentifier* const OBJECT;
    static TypeIdentifier* const OBJECT_REFERENCE;
    // Reachable through this constant but not through get, so an input that meets such a reference
    // has to announce it by the constant.
    static TypeIdentifier* const EXTERNAL_OBJECT_REFERENCE;
    static TypeIdentifier* const NULL_OBJECT;
    static TypeIdentifier* const OBJECT_LIST;
    static TypeIdentifier* const BYTE_ARRAY;
    static TypeIdentifier* const INT16_ARRAY;
    static TypeIdentifier* const INT32_ARRAY;
    static TypeIdentifier* const INT64_ARRAY;
    static TypeIdentifier* const FLOAT_ARRAY;
    static TypeIdentifier* const DOUBLE_ARRAY;
    static TypeIdentifier* const STRING_ARRAY;
    static TypeIdentifier* const BOOL_ARRAY;
    static TypeIdentifier* const STRING_TO_OBJECT_MAP;

    // The singleton of that exact type name (case matters), or null. "ext_object_ref" is not looked up.
    static TypeIdentifier* get(base::core::String const& name);

    // Adds no entry to any table: constructing an identifier does not make it known to get.
    explicit TypeIdentifier(base::core::String const& name) : mName(name) {}
    // A copy would have another address and so would no longer compare equal to the constant for
    // its kind.
    TypeIdentifier(TypeIdentifier const&) = delete;
    TypeIdentifier& operator=(TypeIdentifier const&) = delete;
    virtual ~TypeIdentifier() = default;

    // The reference stays valid for as long as the singleton exists, and the text never changes.
    base::core::String const& getName() const noexcept { return mName; }

    // Pure, so each kind has to say how its value is consumed. It must take exactly one value from
    // the input, or the reads that follow would start in the wrong place.
    virtual void skip(ObjectInput* in) = 0;
    // Each of these fails here with CannotConvertTypeException(this, <requested kind>).
    virtual int32_t readAsInt32(ObjectInput* in);
    virtual int64_t readAsInt64(ObjectInput* in);
    virtual float readAsFloat(ObjectInput* in);
    virtual double readAsDouble(ObjectInput* in);
    virtual base::core::String readAsString(ObjectInput* in);
    virtual int32_t readAsObjectReference(ObjectInput* in);
    virtual base::core::String readAsExternalObjectReference(ObjectInput* in);
    virtual bool readAsBool(ObjectInput* in);
    // The array forms fill a vector supplied by the caller instead of returning one. When the kind
    // refuses the conversion, the vector is not touched.
    virtual void readAsBoolArray(ObjectInput* in, std::vector<bool>& values);
    virtual void readAsByteArray(ObjectInput* in, std::vector<unsigned char>& values);
    virtual void readAsInt16Array(ObjectInput* in, std::vector<short>& values);
    virtual void readAsInt32Array(ObjectInput* in, std::vector<int32_t>& values);
    virtual void readAsInt64Array(ObjectInput* in, std::vector<int64_t>& values);
    virtual void readAsFloatArray(ObjectInput* in, std::vector<float>& values);
    virtual void readAsDoubleArray(ObjectInput* in, std::vector<double>& values);
    virtual void readAsStringArray(ObjectInput* in, std::vector<base::core::String>& values);
    // The full name is needed because the static member UUID hides the class of that name inside
    // this scope.
    virtual base::core::UUID readAsUUID(ObjectInput* in);

private:
    // Used by get to find the singleton. Comparisons between kinds go by address and do not read
    // it.
    base::core::String const mName;
};

// Can be read as any of the four numeric forms, but not as bool or text.
class ByteTypeIdentifier : public TypeIdentifier {
public:
    ByteTypeIdentifier() : TypeIdentifier("byte") {}
    void skip(ObjectInput* in) override;
    int32_t readAsInt32(ObjectInput* in) override;
    int64_t readAsInt64(ObjectInput* in) override;
    float readAsFloat(ObjectInput* in) override;
    double readAsDouble(ObjectInput* in) override;
};

// Accepts the same four numeric forms as the byte kind; all four conversions are exact.
class Int16TypeIdentifier : public TypeIdentifier {
public:
    Int16TypeIdentifier() : TypeIdentifier("int16") {}
    void skip(ObjectInput* in) override;
    int32_t readAsInt32(ObjectInput* in) override;
    int64_t readAsInt64(ObjectInput* in) override;
    float readAsFloat(ObjectInput* in) override;
    double readAsDouble(ObjectInput* in) override;
};

// Widening to int64 or double is exact, while the float form may round values beyond 16777216 in
// magnitude.
class Int32TypeIdentifier : public TypeIdentifier {
public:
    Int32TypeIdentifier() : TypeIdentifier("int32") {}
    void skip(ObjectInput* in) override;
    int32_t readAsInt32(ObjectInput* in) override;
    int64_t readAsInt64(ObjectInput* in) override;
    float readAsFloat(ObjectInput* in) override;
    double readAsDouble(ObjectInput* in) override;
};

// The one integer kind with a narrowing conversion. Its int32 form checks the range and throws,
// whereas its float and double forms round silently.
class Int64TypeIdentifier : public TypeIdentifier {
public:
    Int64TypeIdentifier() : TypeIdentifier("int64") {}
    void skip(ObjectInput* in) override;
    // Reads the value first: one that does not fit is consumed all the same.
    int32_t readAsInt32(ObjectInput* in) override;
    int64_t readAsInt64(ObjectInput* in) override;
    float readAsFloat(ObjectInput* in) override;
    double readAsDouble(ObjectInput* in) override;
};

// The most freely converted kind: it can be read as bool, as 1 or 0 in any numeric form, or as
// text.
class BoolTypeIdentifier : public TypeIdentifier {
public:
    BoolTypeIdentifier() : TypeIdentifier("bool") {}
    void skip(ObjectInput* in) override;
    bool readAsBool(ObjectInput* in) override;
    int32_t readAsInt32(ObjectInput* in) override;
    int64_t readAsInt64(ObjectInput* in) override;
    float readAsFloat(ObjectInput* in) override;
    double readAsDouble(ObjectInput* in) override;
    base::core::String readAsString(ObjectInput* in) override;
};

// Has no integer forms, so 2.0 asked for as int32 throws even though it is a whole number.
class FloatTypeIdentifier : public TypeIdentifier {
public:
    FloatTypeIdentifier() : TypeIdentifier("float") {}
    void skip(ObjectInput* in) override;
    float readAsFloat(ObjectInput* in) override;
    double readAsDouble(ObjectInput* in) override;
    base::core::String readAsString(ObjectInput* in) override;
};

// As with float, integer forms are refused. Reading as float is allowed and may lose digits, since
// a float keeps 24 of the 53 significant bits.
class DoubleTypeIdentifier : public TypeIdentifier {
public:
    DoubleTypeIdentifier() : TypeIdentifier("double") {}
    void skip(ObjectInput* in) override;
    double readAsDouble(ObjectInput* in) override;
    // Narrowed without a range check.
    float readAsFloat(ObjectInput* in) override;
    base::core::String readAsString(ObjectInput* in) override;
};

// Text converts to a UUID but not to a number or a bool: "true" asked for as bool throws.
class StringTypeIdentifier : public TypeIdentifier {
public:
    StringTypeIdentifier() : TypeIdentifier("string") {}
    void skip(ObjectInput* in) override;
    base::core::String readAsString(ObjectInput* in) override;
    // Parses the text; throws pindra::io::InvalidUUIDException when it is not a UUID.
    base::core::UUID readAsUUID(ObjectInput* in) override;
};

// Can be read as a UUID only. The conversion works from string to UUID and not back, so asking
// this kind for text throws.
class UUIDTypeIdentifier : public TypeIdentifier {
public:
    UUIDTypeIdentifier() : TypeIdentifier("UUID") {}
    void skip(ObjectInput* in) override;
    base::core::UUID readAsUUID(ObjectInput* in) override;
};

// Skipping a whole object skips each of its properties by the kind its input announces.
class ObjectTypeIdentifier : public TypeIdentifier {
public:
    ObjectTypeIdentifier() : TypeIdentifier("object") {}
    void skip(ObjectInput* in) override;
};

// The reference is an int32 id, but it is a kind of its own: asking it for readAsInt32 throws, and
// an int32 value cannot be read as a reference.
class ObjectReferenceTypeIdentifier : public TypeIdentifier {
public:
    ObjectReferenceTypeIdentifier() : TypeIdentifier("object_ref") {}
    void skip(ObjectInput* in) override;
    int32_t readAsObjectReference(ObjectInput* in) override;
};

// This reference is a string, where ObjectReferenceTypeIdentifier has an integer id. The two forms
// do not convert into each other, and plain readAsString is refused as well.
class ExternalObjectReferenceTypeIdentifier : public TypeIdentifier {
public:
    ExternalObjectReferenceTypeIdentifier() : TypeIdentifier("ext_object_ref") {}
    void skip(ObjectInput* in) override;
    base::core::String readAsExternalObjectReference(ObjectInput* in) override;
};

// The input has consumed the null already when it announces it: skipping reads nothing.
class NullObjectTypeIdentifier : public TypeIdentifier {
public:
    NullObjectTypeIdentifier() : TypeIdentifier("null") {}
    void skip(ObjectInput* in) override;
};

// Overrides skip alone. A list has no readAs form, so code that wants the items has to walk them
// through the input's own begin, item and end calls.
class ObjectListTypeIdentifier : public TypeIdentifier {
public:
    ObjectListTypeIdentifier() : TypeIdentifier("object_list") {}
    void skip(ObjectInput* in) override;
};

// The first of the array kinds. Each of them can be read only as an array of its own element type,
// so widening elements is left to the caller.
class ByteArrayTypeIdentifier : public TypeIdentifier {
public:
    ByteArrayTypeIdentifier() : TypeIdentifier("byte[]") {}
    void skip(ObjectInput* in) override;
    void readAsByteArray(ObjectInput* in, std::vector<unsigned char>& values) override;
};

class Int16ArrayTypeIdentifier : public TypeIdentifier {
public:
    Int16ArrayTypeIdentifier() : TypeIdentifier("int16[]") {}
    void skip(ObjectInput* in) override;
    void readAsInt16Array(ObjectInput* in, std::vector<short>& values) override;
};

class Int32ArrayTypeIdentifier : public TypeIdentifier {
public:
    Int32ArrayTypeIdentifier() : TypeIdentifier("int32[]") {}
    void skip(ObjectInput* in) override;
    void readAsInt32Array(ObjectInput* in, std::vector<int32_t>& values) override;
};

class Int64ArrayTypeIdentifier : public TypeIdentifier {
public:
    Int64ArrayTypeIdentifier() : TypeIdentifier("int64[]") {}
    void skip(ObjectInput* in) override;
    void readAsInt64Array(ObjectInput* in, std::vector<int64_t>& values) override;
};

class FloatArrayTypeIdentifier : public TypeIdentifier {
public:
    FloatArrayTypeIdentifier() : TypeIdentifier("float[]") {}
    void skip(ObjectInput* in) override;
    void readAsFloatArray(ObjectInput* in, std::vector<float>& values) override;
};

class DoubleArrayTypeIdentifier : public TypeIdentifier {
public:
    DoubleArrayTypeIdentifier() : TypeIdentifier("double[]") {}
    void skip(ObjectInput* in) override;
    void readAsDoubleArray(ObjectInput* in, std::vector<double>& values) override;
};

class StringArrayTypeIdentifier : public TypeIdentifier {
public:
    StringArrayTypeIdentifier() : TypeIdentifier("string[]") {}
    void skip(ObjectInput* in) override;
    void readAsStringArray(ObjectInput* in, std::vector<base::core::String>& values) override;
};

// Converts less than the single bool: its elements cannot be read as numbers or text.
class BoolArrayTypeIdentifier : public TypeIdentifier {
public:
    BoolArrayTypeIdentifier() : TypeIdentifier("bool[]") {}
    void skip(ObjectInput* in) override;
    void readAsBoolArray(ObjectInput* in, std::vector<bool>& values) override;
};

// Has no readAs form either. Keys are strings and values are whole objects, so its skip needs no
// announced kind for the values.
class StringToObjectMapTypeIdentifier : public TypeIdentifier {
public:
    StringToObjectMapTypeIdentifier() : TypeIdentifier("map<string,object>") {}
    void skip(ObjectInput* in) override;
};

// The objects behind the TypeIdentifier constants, with their concrete types: &gInt32 equals
// TypeIdentifier::INT32. Their addresses may be taken at any time, but their names can be read
// only once static initialisation has constructed them.
extern ByteTypeIdentifier gByte;
extern Int16TypeIdentifier gInt16;
extern Int32TypeIdentifier gInt32;
extern Int64TypeIdentifier gInt64;
extern BoolTypeIdentifier gBool;
extern FloatTypeIdentifier gFloat;
extern DoubleTypeIdentifier gDouble;
extern StringTypeIdentifier gString;
extern UUIDTypeIdentifier gUUID;
extern ObjectTypeIdentifier gObject;
extern ObjectReferenceTypeIdentifier gObjectReference;
extern ExternalObjectReferenceTypeIdentifier gExternalObjectReference;
extern NullObjectTypeIdentifier gNullObject;
extern ObjectListTypeIdentifier gObjectList;
extern ByteArrayTypeIdentifier gByteArray;
extern Int16ArrayTypeIdentifier gInt16Array;
extern Int32ArrayTypeIdentifier gInt32Array;
extern Int64ArrayTypeIdentifier gInt64Array;
extern FloatArrayTypeIdentifier gFloatArray;
extern DoubleArrayTypeIdentifier gDoubleArray;
extern StringArrayTypeIdentifier gStringArray;
extern BoolArrayTypeIdentifier gBoolArray;
extern StringToObjectMapTypeIdentifier gStringToObjectMap;

} // namespace pindra::io
