/*
 * Decodes objects from a binary stream by position: the class found from an object's header
 * supplies the property order through a cursor, filtered by the read options. A stack of contexts
 * tells whether the next object header is still in the stream or was already read into mLookahead.
 * Numbers and strings are taken straight from the stream's memory when peek can show enough bytes,
 * and through the stream's own reads otherwise. Each object must be begun before its properties,
 * and a property before its value type is asked for.
 */
#include "pindra/core/CompactBinaryObjectInput.h"

#include "base/core/Assert.h"
#include "base/core/StringBuilder.h"
#include "pindra/core/CompactBinarySerializationConstants.h"
#include "pindra/core/Model.h"
#include "pindra/core/PropertyDefinition.h"
#include "pindra/core/PropertyDefinitionFilters.h"
#include "pindra/core/ReadOptions.h"
#include "pindra/io/SerializationException.h"
#include "pindra/io/TypeIdentifier.h"

#include <algorithm>
#include <cstring>
#include <typeinfo>

namespace pindra::core {

using Constants = CompactBinarySerializationConstants;
using base::core::String;
using base::core::StringBuilder;
using pindra::io::SerializationException;
using pindra::io::TypeIdentifier;

namespace {

// Arrays are read a block at a time, so that room grows with the bytes that really arrive rather than
// with the count the input claims.
constexpr size_t BLOCK_SIZE = 4096;
// The length of a string is unknown beforehand, so a claimed count reserves no more than this;
// past it the vector grows as strings arrive.
constexpr size_t STRINGS_RESERVED_AT_ONCE = 1024;

// Needs sizeof(Bits) readable bytes and gives the same value on any host: the bytes 12 34 (hex)
// give 0x12, then 0x1200 | 0x34 = 0x1234.
template <typename Bits>
Bits getBigEndian(uint8_t const* in) {
    Bits bits = 0;
    for (size_t i = 0; i < sizeof(Bits); ++i)
        bits = static_cast<Bits>((bits << 8) | in[i]);
    return bits;
}

} // namespace

CompactBinaryObjectInput::CompactBinaryObjectInput(base::core::InputStream* stream, Model* model, ReadOptions* options)
    : pindra::io::ObjectInput(true), mStream(stream), mModel(model), mReadOptions(options) {
    // Only the filter falls back to the default; mReadOptions keeps the null it was given.
    ReadOptions* const used = options ? options : ReadOptions::NON_TRANSIENT_PROPERTIES;
    mFilter = used->getPropertyDefinitionFilter();
    // A subclass may answer shouldReadProperty otherwise than its filter; the shared ones do not.
    if (used == ReadOptions::NON_TRANSIENT_PROPERTIES || used == ReadOptions::ALL_PROPERTIES ||
        typeid(*used) == typeid(ReadOptions))
        mOptionsAnsweredByCursors = used;
    // The bottom entry makes top() valid before the first object, whose header is then read from
    // the stream instead of mLookahead.
    mContexts.push(TOP_LEVEL);
    // Only these exact classes: a subclass may read its bytes differently.
    if (stream != nullptr) {
        if (typeid(*stream) == typeid(base::core::MemoryInputStream))
            mMemoryStream = static_cast<base::core::MemoryInputStream*>(stream);
        else if (typeid(*stream) == typeid(base::core::VectorInputStream))
            mVectorStream = static_cast<base::core::VectorInputStream*>(stream);
        // Here only the length in front of a string follows the stream's endian mode; numbers are
        // assembled as big-endian in either mode.
        mLittleEndianStrings = stream->getEndianMode() != base::core::BIG;
    }
}

CompactBinaryObjectInput::~CompactBinaryObjectInput() = default;

void CompactBinaryObjectInput::take(uint8_t* bytes, size_t count) {
    if (uint8_t const* in = peek(count)) {
        std::memcpy(bytes, in, count);
        advance(count);
    } else {
        mStream->readReqBytes(bytes, count);
    }
    // Reached only when the bytes are in hand, so a read that throws is not counted.
    mByteCount += count;
}

// The stream's readBinaryString, except that a short ASCII text lying in memory is decoded in place.
String CompactBinaryObjectInput::getBinaryString() {
    constexpr uint32_t SHORT_TEXT = 1023;
    // Peeking consumes nothing, so every case not handled here reaches readBinaryString with the
    // length still unread.
    if (uint8_t const* in = peek(4)) {
        // A length of 5 is 00 00 00 05 in a big-endian stream. In a little-endian one it is 05 00
        // 00 00, assembled as 0x05000000 and swapped back to 5.
        uint32_t const header = mLittleEndianStrings ? __builtin_bswap32(getBigEndian<uint32_t>(in))
                                                     : getBigEndian<uint32_t>(in);
        if (header <= SHORT_TEXT) {
            if (header == 0) {
                advance(4);
                return String();
            }
            // Length and text must both be in memory: for a length of 5 that is 9 bytes, with the
            // text starting at offset 4.
            if (uint8_t const* text = peek(4 + header)) {
                advance(4 + header);
                return String(text + 4, static_cast<int>(header), base::core::TextEncoding::getASCII());
            }
        }
    }
    return mStream->readBinaryString();
}

template <typename Bits>
Bits CompactBinaryObjectInput::getBitsFromStream() {
    uint8_t bytes[sizeof(Bits)];
    take(bytes, sizeof bytes);
    return getBigEndian<Bits>(bytes);
}

// The header's inline reads call these.
template uint8_t CompactBinaryObjectInput::getBitsFromStream<uint8_t>();
template uint16_t CompactBinaryObjectInput::getBitsFromStream<uint16_t>();
template uint32_t CompactBinaryObjectInput::getBitsFromStream<uint32_t>();
template uint64_t CompactBinaryObjectInput::getBitsFromStream<uint64_t>();

size_t CompactBinaryObjectInput::getCount(char const* kind) {
    int32_t count = get32();
    // Must come before the cast, which would turn -1 into the largest size_t.
    if (count < 0)
        throw SerializationException(
            String(StringBuilder("Invalid element count ") + count + " for an array of " + kind), nullptr);
    return static_cast<size_t>(count);
}

// Appends to what the vector already holds. For int32 a block has 4096 / 4 = 1024 elements, so a
// count of 2500 is read as 1024, 1024 and 452; if a block fails to arrive, the elements before it
// stay in the vector.
template <typename T, typename Bits>
void CompactBinaryObjectInput::getNumbers(std::vector<T>* values, char const* kind) {
    constexpr size_t perBlock = BLOCK_SIZE / sizeof(Bits);
    size_t remaining = getCount(kind);
    values->reserve(values->size() + std::min(remaining, perBlock));
    uint8_t block[BLOCK_SIZE];
    while (remaining > 0) {
        size_t n = std::min(remaining, perBlock);
        take(block, n * sizeof(Bits));
        for (size_t i = 0; i < n; ++i) {
            Bits bits = getBigEndian<Bits>(block + i * sizeof(Bits));
            T value;
            // Copying the bits keeps a floating-point pattern, where a cast would convert the
            // number: 0x3F800000 becomes 1.0f, not 1065353216.0f.
            if constexpr (sizeof(T) == sizeof(Bits))
                std::memcpy(&value, &bits, sizeof value);
            else
                value = static_cast<T>(bits);
            values->push_back(value);
        }
        remaining -= n;
    }
}

// In a list the marker of the next element directly follows the current one, so this must run
// after the element's own bytes are read. readObjectBeginOfClass later takes the marker as its
// header.
void CompactBinaryObjectInput::readLookaheadInList() {
    if (mContexts.top() == LIST)
        mLookahead = get32();
}

TypeIdentifier* CompactBinaryObjectInput::readRelationshipValueType() {
    PropertyDefinition* definition = mCurrentPropertyDefinition;
    bool const oneToOne = mCurrentPropertyTraits != nullptr && mCurrentPropertyTraits->oneToOne;
    // Cleared before anything can throw, so a property's type can be asked for once; asking again
    // without beginning another property is an illegal state.
    mCurrentPropertyDefinition = nullptr;
    mCurrentPropertyTraits = nullptr;
    if (!definition)
        QUENDA_ILLEGAL_STATE("readPropertyValueType without a property");
    if (!oneToOne && !definition->isOneToOneRelationshipDefinition())
        return definition->getTypeIdentifier();
    // The declared type does not settle what a one-to-one value is, so a marker is read. It stays
    // in mLookahead, because for an object it is also the header.
    mLookahead = get32();
    return typeOfValueMarker(mLookahead);
}

signed char CompactBinaryObjectInput::readByte() {
    return static_cast<signed char>(get8());
}

short CompactBinaryObjectInput::readInt16() {
    return static_cast<short>(getBits<uint16_t>());
}

float CompactBinaryObjectInput::readFloat() {
    return __builtin_bit_cast(float, get32());
}

String CompactBinaryObjectInput::readString() {
    return getBinaryString();
}

int32_t CompactBinaryObjectInput::readObjectReference() {
    int32_t index = get32();
    readLookaheadInList();
    return index;
}

String CompactBinaryObjectInput::readExternalObjectReference() {
    String key = getBinaryString();
    readLookaheadInList();
    return key;
}

base::core::UUID CompactBinaryObjectInput::readUUID() {
    // Two statements, because the evaluation order of function arguments is unspecified and the
    // most significant half comes first in the stream.
    auto mostSignificant = static_cast<uint64_t>(get64());
    auto leastSignificant = static_cast<uint64_t>(get64());
    return base::core::UUID(mostSignificant, leastSignificant);
}

pindra::io::ClassIdentifier CompactBinaryObjectInput::readObjectBegin() {
    readObjectBeginOfClass();
    return mCurrentClassIdentifier;
}

ClassDefinition* CompactBinaryObjectInput::readObjectBeginOfClass() {
    int32_t context = mContexts.top();
    // In an object or a list the header was read ahead as a marker.
    int32_t header = context == OBJECT || context == LIST ? mLookahead : get32();
    ClassDefinition* classDefinition = nullptr;
    // This marker is followed by the class name in place of an id. The remembered header and class
    // are left as they are.
    if (header == Constants::CLASS_NAME) {
        pindra::io::ClassIdentifier identifier(0, getBinaryString());
        classDefinition = ClassDefinition::findClassOfHeader(mModel.get(), identifier);
        mCurrentClassIdentifier = identifier;
    } else {
        pindra::io::ClassIdentifier identifier(static_cast<uint32_t>(header));
        // Within one top-level object: the model's classes do not change while it is read.
        if (context != TOP_LEVEL && header == mLastHeader && mLastHeaderClass != nullptr) {
            classDefinition = mLastHeaderClass;
        } else {
            classDefinition = ClassDefinition::findClassOfHeader(mModel.get(), identifier);
            // Three childless objects with header 7, listed in a parent with header 3, need one
            // lookup: the first stores the pair here and the other two reuse it.
            mLastHeader = header;
            mLastHeaderClass = classDefinition;
        }
        mCurrentClassIdentifier = identifier;
    }
    // Tested before the pushes below, so a refused object leaves the contexts, the nesting count
    // and the cursors in step with one another.
    if (mObjectNesting >= MAX_OBJECT_NESTING)
        throw SerializationException(
            String(StringBuilder("Objects nested more than ") + MAX_OBJECT_NESTING + " levels deep"), nullptr);
    mContexts.push(OBJECT);
    ++mObjectNesting;
    mCursors.push(CurrentPropertyDefinition(classDefinition, mFilter));
    return classDefinition;
}

void CompactBinaryObjectInput::readStringToObjectMapBegin() {
    // A byte of 0 means that no entry follows; any other value announces one.
    mEndOfMap = get8() == 0;
    mContexts.push(MAP);
}

void CompactBinaryObjectInput::readStringToObjectMapEnd() {
    // Keeps the TOP_LEVEL entry, so an unmatched end cannot empty the stack.
    if (mContexts.size() > 1)
        mContexts.pop();
}

String CompactBinaryObjectInput::readStringToObjectMapKey() {
    return getBinaryString();
}

bool CompactBinaryObjectInput::isEndOfObject() const {
    // With no object open there is nothing left to read, which counts as the end.
    return mCursors.empty() || mCursors.top().isEndOfObject();
}

pindra::io::PropertyIdentifier const& CompactBinaryObjectInput::readPropertyBegin() {
    size_t index = 0;
    // Callers test isEndOfObject first, since running past the last property is an illegal state.
    // The index is not needed here.
    if (readListedPropertyBegin(index) == nullptr)
        QUENDA_ILLEGAL_STATE("readPropertyBegin after the last property of an object");
    return mCurrentPropertyDefinition->getPropertyIdentifier();
}

void CompactBinaryObjectInput::readByteArray(std::vector<unsigned char>* values) {
    getNumbers<unsigned char, uint8_t>(values, "byte");
}

void CompactBinaryObjectInput::readInt16Array(std::vector<short>* values) {
    getNumbers<short, uint16_t>(values, "int16");
}

void CompactBinaryObjectInput::readInt32Array(std::vector<int32_t>* values) {
    getNumbers<int32_t, uint32_t>(values, "int32");
}

void CompactBinaryObjectInput::readInt64Array(std::vector<int64_t>* values) {
    getNumbers<int64_t, uint64_t>(values, "int64");
}

void CompactBinaryObjectInput::readFloatArray(std::vector<float>* values) {
    getNumbers<float, uint32_t>(values, "float");
}

void CompactBinaryObjectInput::readDoubleArray(std::vector<double>* values) {
    getNumbers<double, uint64_t>(values, "double");
}

void CompactBinaryObjectInput::readStringArray(std::vector<String>* values) {
    size_t remaining = getCount("string");
    values->reserve(values->size() + std::min(remaining, STRINGS_RESERVED_AT_ONCE));
    for (; remaining > 0; --remaining)
        values->push_back(getBinaryString());
}

void CompactBinaryObjectInput::readBoolArray(std::vector<bool>* values) {
    size_t remaining = getCount("bool");
    values->reserve(values->size() + std::min(remaining, BLOCK_SIZE * 8));
    uint8_t block[BLOCK_SIZE];
    while (remaining > 0) {
        // A full block holds 4096 * 8 = 32768 elements and ends on a byte boundary, so only the
        // last block can have a partly used byte.
        size_t elements = std::min(remaining, BLOCK_SIZE * 8);
        // Rounds up: 10 elements take 2 bytes, and the last 6 bits are ignored.
        size_t bytes = (elements + 7) / 8;
        take(block, bytes);
        // The highest bit comes first: element 0 is tested with 0x80 in byte 0, element 9 with
        // 0x40 in byte 1.
        for (size_t k = 0; k < elements; ++k)
            values->push_back((block[k / 8] & (0x80u >> (k % 8))) != 0);
        remaining -= elements;
    }
}

} // namespace pindra::core
