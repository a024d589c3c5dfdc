// The receiving side of an object encoding: a tree of objects arrives as a sequence of calls.
//
// One object: writeObjectBegin, then per property writePropertyBegin, one value, writePropertyEnd,
// then writeObjectEnd. A value is one scalar or array call, writeNullValue, a nested object, an object
// reference, an external reference, an object list (begin, items, end) or a string-to-object map
// (begin, key + object per entry, end). flush and close may follow the outermost writeObjectEnd.
// Used by one thread at a time.
#pragma once

#include "base/core/Object.h"
#include "base/core/String.h"
#include "base/core/UUID.h"

#include <cstdint>
#include <vector>

namespace pindra::io {

class ObjectOutput : public base::core::Object {
public:
    virtual void close() = 0;
    virtual void flush() = 0;
    // Compact binary names classes and properties by id, JSON by name.
    virtual bool shouldUseIdsInsteadOfNames() const = 0;
    virtual void writeByte(signed char value) = 0;
    virtual void writeInt16(short value) = 0;
    virtual void writeInt32(int32_t value) = 0;
    virtual void writeInt64(int64_t value) = 0;
    virtual void writeBoolean(bool value) = 0;
    virtual void writeFloat(float value) = 0;
    virtual void writeDouble(double value) = 0;
    virtual void writeString(base::core::String value) = 0;
    // An object written earlier in the same stream, by its write index.
    virtual void writeObjectReference(int32_t index) = 0;
    // An object outside the stream, by its text key.
    virtual void writeExternalObjectReference(base::core::String key) = 0;
    virtual void writeUUID(base::core::UUID value) = 0;
    // Either identification may be absent (0, null).
    virtual void writeObjectBegin(uint32_t classID, base::core::String const& className) = 0;
    virtual void writeObjectEnd() = 0;
    virtual void writeNullValue() = 0;
    virtual void writePropertyBegin(base::core::String const& name, int32_t id) = 0;
    virtual void writePropertyEnd() = 0;
    virtual void writeByteArray(std::vector<unsigned char> const* values) = 0;
    virtual void writeInt16Array(std::vector<short> const* values) = 0;
    virtual void writeInt32Array(std::vector<int32_t> const* values) = 0;
    virtual void writeInt64Array(std::vector<int64_t> const* values) = 0;
    virtual void writeFloatArray(std::vector<float> const* values) = 0;
    virtual void writeDoubleArray(std::vector<double> const* values) = 0;
    virtual void writeStringArray(std::vector<base::core::String> const* values) = 0;
    virtual void writeBoolArray(std::vector<bool> const* values) = 0;
    virtual void writeObjectListBegin() = 0;
    virtual void writeObjectListEnd() = 0;
    virtual void writeStringToObjectMapBegin() = 0;
    virtual void writeStringToObjectMapKey(base::core::String key) = 0;
    virtual void writeStringToObjectMapEnd() = 0;
};

} // namespace pindra::io
