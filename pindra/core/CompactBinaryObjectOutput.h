#pragma once

#include "base/core/OutputStream.h"
#include "pindra/io/ObjectOutput.h"

#include <cstdint>
#include <deque>

namespace pindra::core {

// Writes the calls of an object writer as compact-binary bytes straight to its stream (see
// CompactBinarySerializationFormat); flushing is the caller's. One thread at a time.
class CompactBinaryObjectOutput : public pindra::io::ObjectOutput {
public:
    // Takes a reference on the stream.
    explicit CompactBinaryObjectOutput(base::core::OutputStream* stream);
    ~CompactBinaryObjectOutput() override;

    void close() override { mStream->close(); }
    void flush() override { mStream->flush(); }
    bool shouldUseIdsInsteadOfNames() const override { return true; }
    void writeByte(signed char value) override;
    void writeInt16(short value) override;
    void writeInt32(int32_t value) override;
    void writeInt64(int64_t value) override;
    // 0 or 1.
    void writeBoolean(bool value) override;
    // The IEEE 754 bits as an int32.
    void writeFloat(float value) override;
    // The IEEE 754 bits as an int64.
    void writeDouble(double value) override;
    // A binary string.
    void writeString(base::core::String value) override;
    void writeObjectReference(int32_t index) override;
    void writeExternalObjectReference(base::core::String key) override;
    // The 16 bytes in canonical order.
    void writeUUID(base::core::UUID value) override;
    // The class id, or for id 0 the CLASS_NAME marker and the name.
    void writeObjectBegin(uint32_t classID, base::core::String const& className) override;
    void writeObjectEnd() override;
    void writeNullValue() override;
    // Properties are positional: nothing is written.
    void writePropertyBegin(base::core::String const&, int32_t) override {}
    void writePropertyEnd() override {}
    // The element count, then the elements.
    void writeByteArray(std::vector<unsigned char> const* values) override;
    void writeInt16Array(std::vector<short> const* values) override;
    void writeInt32Array(std::vector<int32_t> const* values) override;
    void writeInt64Array(std::vector<int64_t> const* values) override;
    void writeFloatArray(std::vector<float> const* values) override;
    void writeDoubleArray(std::vector<double> const* values) override;
    void writeStringArray(std::vector<base::core::String> const* values) override;
    // The count, then the bits packed eight to a byte, the first element in the top bit.
    void writeBoolArray(std::vector<bool> const* values) override;
    void writeObjectListBegin() override;
    // END_OF_LIST.
    void writeObjectListEnd() override;
    void writeStringToObjectMapBegin() override;
    // Byte 1, then the key.
    void writeStringToObjectMapKey(base::core::String key) override;
    // Byte 0.
    void writeStringToObjectMapEnd() override;

private:
    enum Context : int32_t { TOP_LEVEL = 0, OBJECT = 1, LIST = 2, MAP = 3 };

    void put32(int32_t value);
    template <typename T, typename Bits>
    void putNumbers(std::vector<T> const& values);

    base::core::SmartPtr<base::core::OutputStream> mStream;
    // Bookkeeping only: the bytes never depend on it.
    std::deque<int32_t> mContexts;
    int32_t mOpenObjectCount = 0;
};

} // namespace pindra::core
