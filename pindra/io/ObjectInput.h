// The delivering side of an object encoding: the mirror image of ObjectOutput.
//
// One object: readObjectBegin; while !isEndOfObject: readPropertyBegin, readPropertyValueType, then the
// value is taken through the type identifier's readAs operations (or skipped with its skip), then
// readPropertyEnd; finally readObjectEnd. Lists: readObjectListBegin; while !isEndOfObjectList:
// readObjectListItemType and the item; readObjectListEnd. Maps: readStringToObjectMapBegin; while
// !isEndOfMap: the key, then one object; readStringToObjectMapEnd. Used by one thread at a time.
#pragma once

#include "base/core/Object.h"
#include "base/core/String.h"
#include "base/core/UUID.h"
#include "pindra/io/ClassIdentifier.h"
#include "pindra/io/PropertyIdentifier.h"

#include <cstdint>
#include <vector>

namespace pindra::io {

class TypeIdentifier;

class ObjectInput : public base::core::Object {
public:
    virtual void close() = 0;
    virtual bool shouldUseIdsInsteadOfNames() const = 0;
    // True only for pindra::core::CompactBinaryObjectInput, whose properties come in the order of their
    // class's list: the class reader then walks that list instead of looking each property up, and the
    // definitions take their values from it without the calls through the type identifier.
    bool isCompactBinary() const noexcept { return mCompactBinary; }
    // The kind of the value that follows the property header just read.
    virtual TypeIdentifier* readPropertyValueType() = 0;
    virtual signed char readByte() = 0;
    virtual short readInt16() = 0;
    virtual int32_t readInt32() = 0;
    virtual int64_t readInt64() = 0;
    virtual bool readBoolean() = 0;
    virtual float readFloat() = 0;
    virtual double readDouble() = 0;
    virtual base::core::String readString() = 0;
    // The write index of the referenced object.
    virtual int32_t readObjectReference() = 0;
    virtual base::core::String readExternalObjectReference() = 0;
    virtual base::core::UUID readUUID() = 0;
    // Implementations store the identifier they read in mCurrentClassIdentifier and return a copy.
    virtual ClassIdentifier readObjectBegin() = 0;
    virtual void readObjectEnd() = 0;
    virtual void readStringToObjectMapBegin() = 0;
    virtual void readStringToObjectMapEnd() = 0;
    virtual base::core::String readStringToObjectMapKey() = 0;
    virtual bool isEndOfMap() const = 0;
    virtual bool isEndOfObject() const = 0;
    // The header of the next property; the reference holds until the next readPropertyBegin (readers
    // keep it in mCurrentPropertyIdentifier unless they have one that lives longer), so that taking it
    // costs no copy for every property read.
    virtual PropertyIdentifier const& readPropertyBegin() = 0;
    virtual void readPropertyEnd() = 0;
    virtual void readObjectListBegin() = 0;
    virtual bool isEndOfObjectList() const = 0;
    // OBJECT, OBJECT_REFERENCE, EXTERNAL_OBJECT_REFERENCE or NULL_OBJECT.
    virtual TypeIdentifier* readObjectListItemType() = 0;
    virtual void readObjectListEnd() = 0;
    // The array readers append to the vector.
    virtual void readByteArray(std::vector<unsigned char>* values) = 0;
    virtual void readInt16Array(std::vector<short>* values) = 0;
    virtual void readInt32Array(std::vector<int32_t>* values) = 0;
    virtual void readInt64Array(std::vector<int64_t>* values) = 0;
    virtual void readFloatArray(std::vector<float>* values) = 0;
    virtual void readDoubleArray(std::vector<double>* values) = 0;
    virtual void readStringArray(std::vector<base::core::String>* values) = 0;
    virtual void readBoolArray(std::vector<bool>* values) = 0;

    // The identifier of the object most recently begun; empty before the first.
    ClassIdentifier const& getCurrentClassIdentifier() const noexcept { return mCurrentClassIdentifier; }

protected:
    ObjectInput() noexcept = default;
    // Only the compact-binary input says true.
    explicit ObjectInput(bool compactBinary) noexcept : mCompactBinary(compactBinary) {}

    ClassIdentifier mCurrentClassIdentifier;
    PropertyIdentifier mCurrentPropertyIdentifier;

private:
    bool const mCompactBinary = false;
};

} // namespace pindra::io
