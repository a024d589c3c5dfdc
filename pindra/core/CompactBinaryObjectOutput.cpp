/*
 * Turns each call of an object writer into bytes on the stream at once, so the order of calls is
 * the encoding: nothing is buffered between calls or patched afterwards. Numbers go out
 * big-endian, while strings are laid out by the stream's own binary string format. An int32 opens
 * every object, reference and null, and its value alone tells a reader which of them follows.
 * Neither property names nor value types are written, so the caller must supply the values in the
 * order in which the reader walks the class's properties. Begin and end calls must pair up, since
 * they push and pop one shared context stack.
 */
#include "pindra/core/CompactBinaryObjectOutput.h"

#include "pindra/core/CompactBinarySerializationConstants.h"

#include <cstring>

namespace pindra::core {

using Constants = CompactBinarySerializationConstants;

namespace {

// Arrays are encoded into a block of this size and handed to the stream a block at a time.
constexpr size_t BLOCK_SIZE = 4096;

// Shifts instead of copying memory, so the result does not depend on the machine's byte order.
// Bits must be unsigned. For the 32-bit value 0x01020304 the shifts are 24, 16, 8 and 0, giving 01
// 02 03 04.
template <typename Bits>
void putBigEndian(uint8_t* out, Bits bits) {
    for (size_t i = 0; i < sizeof(Bits); ++i)
        out[i] = static_cast<uint8_t>(bits >> (8 * (sizeof(Bits) - 1 - i)));
}

} // namespace

CompactBinaryObjectOutput::CompactBinaryObjectOutput(base::core::OutputStream* stream) : mStream(stream) {
    // This bottom entry stays as long as begin and end calls are balanced.
    mContexts.push_back(TOP_LEVEL);
}

CompactBinaryObjectOutput::~CompactBinaryObjectOutput() = default;

void CompactBinaryObjectOutput::put32(int32_t value) {
    uint8_t bytes[4];
    putBigEndian(bytes, static_cast<uint32_t>(value));
    mStream->writeBytes(bytes, sizeof bytes);
}

template <typename T, typename Bits>
void CompactBinaryObjectOutput::putNumbers(std::vector<T> const& values) {
    put32(static_cast<int32_t>(values.size()));
    uint8_t block[BLOCK_SIZE];
    size_t filled = 0;
    for (T value : values) {
        Bits bits;
        if constexpr (sizeof(T) == sizeof(Bits)) {
            // Copies the bit pattern, because a cast would convert a float numerically: 1.0f must
            // become 0x3F800000, not 1.
            std::memcpy(&bits, &value, sizeof bits);
        } else {
            bits = static_cast<Bits>(value);
        }
        putBigEndian(block + filled, bits);
        filled += sizeof(Bits);
        // Testing for equality is enough because the element sizes in use (2, 4 and 8) divide
        // 4096: the block fills exactly, after 512 doubles for instance, and no element straddles
        // two blocks.
        if (filled == BLOCK_SIZE) {
            mStream->writeBytes(block, filled);
            filled = 0;
        }
    }
    if (filled > 0)
        mStream->writeBytes(block, filled);
}

void CompactBinaryObjectOutput::writeByte(signed char value) {
    mStream->writeByte(static_cast<uint8_t>(value));
}

void CompactBinaryObjectOutput::writeInt16(short value) {
    uint8_t bytes[2];
    putBigEndian(bytes, static_cast<uint16_t>(value));
    mStream->writeBytes(bytes, sizeof bytes);
}

void CompactBinaryObjectOutput::writeInt32(int32_t value) {
    put32(value);
}

void CompactBinaryObjectOutput::writeInt64(int64_t value) {
    uint8_t bytes[8];
    putBigEndian(bytes, static_cast<uint64_t>(value));
    mStream->writeBytes(bytes, sizeof bytes);
}

void CompactBinaryObjectOutput::writeBoolean(bool value) {
    mStream->writeByte(value ? 1 : 0);
}

void CompactBinaryObjectOutput::writeFloat(float value) {
    put32(__builtin_bit_cast(int32_t, value));
}

void CompactBinaryObjectOutput::writeDouble(double value) {
    writeInt64(__builtin_bit_cast(int64_t, value));
}

void CompactBinaryObjectOutput::writeString(base::core::String value) {
    mStream->writeBinaryString(value);
}

// The marker stands where an object's class header would, so the reader can tell the two apart by
// the first int32.
void CompactBinaryObjectOutput::writeObjectReference(int32_t index) {
    put32(Constants::OBJECT_REFERENCE);
    put32(index);
}

void CompactBinaryObjectOutput::writeExternalObjectReference(base::core::String key) {
    put32(Constants::EXTERNAL_OBJECT_REFERENCE);
    mStream->writeBinaryString(key);
}

void CompactBinaryObjectOutput::writeUUID(base::core::UUID value) {
    writeInt64(value.getMostSignificantBits());
    writeInt64(value.getLeastSignificantBits());
}

void CompactBinaryObjectOutput::writeObjectBegin(uint32_t classID, base::core::String const& className) {
    // A class id shares its int32 with the markers, so an id equal to one of them would be read as
    // that marker. The name is written only for id 0.
    if (classID != 0) {
        put32(static_cast<int32_t>(classID));
    } else {
        put32(Constants::CLASS_NAME);
        mStream->writeBinaryString(className);
    }
    mContexts.push_back(OBJECT);
    ++mOpenObjectCount;
}

// Writes no end mark: the reader knows the object is over when its class has no further property,
// so a missing or extra value shifts everything after it.
void CompactBinaryObjectOutput::writeObjectEnd() {
    mContexts.pop_back();
    --mOpenObjectCount;
}

void CompactBinaryObjectOutput::writeNullValue() {
    put32(Constants::NULL_OBJECT);
}

void CompactBinaryObjectOutput::writeByteArray(std::vector<unsigned char> const* values) {
    put32(static_cast<int32_t>(values->size()));
    // Single bytes need no reordering and go out in one write; an empty array is its count alone.
    if (!values->empty())
        mStream->writeBytes(values->data(), values->size());
}

void CompactBinaryObjectOutput::writeInt16Array(std::vector<short> const* values) {
    putNumbers<short, uint16_t>(*values);
}

void CompactBinaryObjectOutput::writeInt32Array(std::vector<int32_t> const* values) {
    putNumbers<int32_t, uint32_t>(*values);
}

void CompactBinaryObjectOutput::writeInt64Array(std::vector<int64_t> const* values) {
    putNumbers<int64_t, uint64_t>(*values);
}

void CompactBinaryObjectOutput::writeFloatArray(std::vector<float> const* values) {
    putNumbers<float, uint32_t>(*values);
}

void CompactBinaryObjectOutput::writeDoubleArray(std::vector<double> const* values) {
    putNumbers<double, uint64_t>(*values);
}

void CompactBinaryObjectOutput::writeStringArray(std::vector<base::core::String> const* values) {
    put32(static_cast<int32_t>(values->size()));
    for (base::core::String const& value : *values)
        mStream->writeBinaryString(value);
}

void CompactBinaryObjectOutput::writeBoolArray(std::vector<bool> const* values) {
    size_t count = values->size();
    put32(static_cast<int32_t>(count));
    uint8_t block[BLOCK_SIZE];
    size_t filled = 0;
    for (size_t first = 0; first < count; first += 8) {
        uint8_t byte = 0;
        // The second bound stops a last, partial byte at the end of the vector and leaves its low
        // bits 0. Ten elements with only 0 and 9 true give the count 10, then 0x80 and 0x40.
        for (size_t k = first; k < count && k < first + 8; ++k)
            if ((*values)[k])
                byte = static_cast<uint8_t>(byte | (0x80u >> (k - first)));
        block[filled++] = byte;
        if (filled == BLOCK_SIZE) {
            mStream->writeBytes(block, filled);
            filled = 0;
        }
    }
    if (filled > 0)
        mStream->writeBytes(block, filled);
}

void CompactBinaryObjectOutput::writeObjectListBegin() {
    mContexts.push_back(LIST);
}

void CompactBinaryObjectOutput::writeObjectListEnd() {
    // No item count is written up front, so this marker is all that ends the list; an empty list
    // is just these four bytes.
    put32(Constants::END_OF_LIST);
    mContexts.pop_back();
}

void CompactBinaryObjectOutput::writeStringToObjectMapBegin() {
    mContexts.push_back(MAP);
}

void CompactBinaryObjectOutput::writeStringToObjectMapKey(base::core::String key) {
    // Announces another entry, where 0 would end the map. Two entries give 1, key, value, 1, key,
    // value, 0, and the value must be written before the next key.
    mStream->writeByte(1);
    mStream->writeBinaryString(key);
}

void CompactBinaryObjectOutput::writeStringToObjectMapEnd() {
    mStream->writeByte(0);
    mContexts.pop_back();
}

} // namespace pindra::core
