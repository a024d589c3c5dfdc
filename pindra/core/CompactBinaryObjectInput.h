#pragma once

#include "base/core/InputStream.h"
#include "pindra/core/ClassDefinition.h"
#include "pindra/core/CompactBinarySerializationConstants.h"
#include "pindra/core/PropertyDefinitionFilters.h"
#include "pindra/io/ObjectInput.h"
#include "pindra/io/TypeIdentifier.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <deque>
#include <memory>
#include <vector>

namespace pindra::core {

class Model;
class ReadOptions;

// Reads compact-binary bytes (see CompactBinarySerializationFormat) as the calls of an object reader.
// Since the encoding is positional, the reader walks the class definitions: a cursor per open object
// says which property comes next, and an int32 read ahead (a marker or a header) says what an object
// value or list item is. Typical nesting allocates nothing: 32 contexts and 16 cursors fit in the
// input.
//
// The input comes from outside: every malformed input ends in an exception (the stream's IOException
// at its end, a pindra::io::SerializationException otherwise), element counts are tested before room
// is made for them, and objects may nest at most MAX_OBJECT_NESTING levels deep, so that no input can
// exhaust the stack. One thread at a time.
class CompactBinaryObjectInput final : public pindra::io::ObjectInput {
public:
    // The reader's position in one object: the next property that the filter admits. The two filters
    // of PropertyDefinitionFilters are answered without a call (all, or the class's transient flags).
    class CurrentPropertyDefinition {
    public:
        CurrentPropertyDefinition() noexcept = default;
        CurrentPropertyDefinition(ClassDefinition* classDefinition, PropertyDefinitionFilter filter)
            : mEnd(classDefinition->getPropertyDefinitions().size()),
              mProperties(classDefinition->getPropertyDefinitions().data()),
              mTraits(classDefinition->getPropertyTraits().data()),
              mAdmitsAll(filter == PropertyDefinitionFilters::ALL_PROPERTIES),
              mSkipsTransient(filter == PropertyDefinitionFilters::NON_TRANSIENT_PROPERTIES),
              mClassDefinition(classDefinition), mFilter(filter) {
            skipExcluded();
        }

        void next() {
            ++mIndex;
            skipExcluded();
        }
        bool isEndOfObject() const noexcept { return mIndex >= mEnd; }
        PropertyDefinition* getPropertyDefinition() const noexcept { return mProperties[mIndex]; }
        ClassDefinition::PropertyTraits const* getPropertyTraits() const noexcept { return mTraits + mIndex; }
        size_t getIndex() const noexcept { return mIndex; }
        ClassDefinition* getClassDefinition() const noexcept { return mClassDefinition; }

    private:
        void skipExcluded() {
            if (mAdmitsAll)
                return;
            if (mSkipsTransient) {
                while (mIndex < mEnd && mTraits[mIndex].transient)
                    ++mIndex;
                return;
            }
            while (mIndex < mEnd && !mFilter(mProperties[mIndex]))
                ++mIndex;
        }

        size_t mIndex = 0;
        size_t mEnd = 0;
        // The class's list (definitions do not change while objects are read).
        PropertyDefinition* const* mProperties = nullptr;
        ClassDefinition::PropertyTraits const* mTraits = nullptr;
        bool mAdmitsAll = false;
        bool mSkipsTransient = false;
        ClassDefinition* mClassDefinition = nullptr;
        PropertyDefinitionFilter mFilter = nullptr;
    };

    // Deeper input is refused; a real document tree is a few dozen levels deep.
    static constexpr int32_t MAX_OBJECT_NESTING = 256;

    // Takes a reference on each; the read options' property filter decides which properties the
    // objects carry (ReadOptions::NON_TRANSIENT_PROPERTIES without options).
    CompactBinaryObjectInput(base::core::InputStream* stream, Model* model, ReadOptions* options);
    ~CompactBinaryObjectInput() override;

    void close() override { mStream->close(); }
    bool shouldUseIdsInsteadOfNames() const override { return true; }
    // For a one-to-one relationship reads the marker or header ahead; otherwise the property's own kind.
    pindra::io::TypeIdentifier* readPropertyValueType() override {
        if (mCurrentPropertyTraits != nullptr && !mCurrentPropertyTraits->oneToOne) [[likely]] {
            mCurrentPropertyDefinition = nullptr;
            pindra::io::TypeIdentifier* type = mCurrentPropertyTraits->type;
            mCurrentPropertyTraits = nullptr;
            return type;
        }
        if (mCurrentPropertyTraits != nullptr) {
            mCurrentPropertyDefinition = nullptr;
            mCurrentPropertyTraits = nullptr;
            mLookahead = get32();
            return typeOfValueMarker(mLookahead);
        }
        return readRelationshipValueType();
    }
    signed char readByte() override;
    short readInt16() override;
    int32_t readInt32() override { return get32(); }
    int64_t readInt64() override { return get64(); }
    // Any byte but 0 is true.
    bool readBoolean() override { return get8() != 0; }
    float readFloat() override;
    double readDouble() override { return __builtin_bit_cast(double, get64()); }
    base::core::String readString() override;
    int32_t readObjectReference() override;
    base::core::String readExternalObjectReference() override;
    base::core::UUID readUUID() override;
    // Finds the class in the model (throwing for one it does not have) and opens a cursor over it.
    pindra::io::ClassIdentifier readObjectBegin() override;
    // The same, for the class reader: the class found (the identifier is the current one).
    ClassDefinition* readObjectBeginOfClass();
    void readObjectEnd() override {
        if (!mCursors.empty())
            mCursors.pop();
        if (mContexts.size() > 1)
            mContexts.pop();
        --mObjectNesting;
        switch (mContexts.top()) {
        case LIST:
            mLookahead = get32();
            break;
        case MAP:
            mEndOfMap = get8() == 0;
            break;
        default:
            break;
        }
    }
    void readStringToObjectMapBegin() override;
    void readStringToObjectMapEnd() override;
    base::core::String readStringToObjectMapKey() override;
    bool isEndOfMap() const override { return mEndOfMap; }
    bool isEndOfObject() const override;
    // Reads nothing: the next property of the open object's class.
    // The definition's own identifier.
    pindra::io::PropertyIdentifier const& readPropertyBegin() override;
    void readPropertyEnd() override {}
    void readObjectListBegin() override {
        mContexts.push(LIST);
        mLookahead = get32();
    }
    bool isEndOfObjectList() const override { return mLookahead == CompactBinarySerializationConstants::END_OF_LIST; }
    pindra::io::TypeIdentifier* readObjectListItemType() override {
        // A null item has no further bytes.
        if (mLookahead == CompactBinarySerializationConstants::NULL_OBJECT) {
            mLookahead = get32();
            return pindra::io::TypeIdentifier::NULL_OBJECT;
        }
        return typeOfValueMarker(mLookahead);
    }
    void readObjectListEnd() override {
        if (mContexts.size() > 1)
            mContexts.pop();
    }
    void readByteArray(std::vector<unsigned char>* values) override;
    void readInt16Array(std::vector<short>* values) override;
    void readInt32Array(std::vector<int32_t>* values) override;
    void readInt64Array(std::vector<int64_t>* values) override;
    void readFloatArray(std::vector<float>* values) override;
    void readDoubleArray(std::vector<double>* values) override;
    void readStringArray(std::vector<base::core::String>* values) override;
    void readBoolArray(std::vector<bool>* values) override;

    // The input itself when it is the compact one and the value has the expected kind, so that a
    // definition takes the value from it directly; null otherwise (the value goes through the type).
    static CompactBinaryObjectInput* forValueOf(pindra::io::ObjectInput* input, pindra::io::TypeIdentifier const* type,
                                                pindra::io::TypeIdentifier const* expected) noexcept {
        return type == expected && input->isCompactBinary() ? static_cast<CompactBinaryObjectInput*>(input) : nullptr;
    }

    // For the class reader: the class that the innermost open object's header named (null outside
    // objects), and readPropertyBegin as that class's list entry with its index in the list (null at
    // the object's end instead of the error).
    ClassDefinition* getOpenObjectClass() const noexcept {
        return mCursors.empty() ? nullptr : mCursors.top().getClassDefinition();
    }
    PropertyDefinition* readListedPropertyBegin(size_t& index) {
        if (mCursors.empty() || mCursors.top().isEndOfObject())
            return nullptr;
        CurrentPropertyDefinition& cursor = mCursors.top();
        index = cursor.getIndex();
        mCurrentPropertyDefinition = cursor.getPropertyDefinition();
        mCurrentPropertyTraits = cursor.getPropertyTraits();
        cursor.next();
        return mCurrentPropertyDefinition;
    }
    // The innermost open object's cursor (null outside objects); it stays in place while deeper
    // objects are read, so the class reader keeps it for the object and hands it back here.
    CurrentPropertyDefinition* getOpenObjectCursor() noexcept { return mCursors.empty() ? nullptr : &mCursors.top(); }
    // readListedPropertyBegin and readPropertyValueType in one step, for the class reader: the entry,
    // its traits and the type of its value, without the current property kept in the input between
    // the two (null at the object's end).
    PropertyDefinition* readListedProperty(CurrentPropertyDefinition& cursor, size_t& index,
                                           ClassDefinition::PropertyTraits const*& traits,
                                           pindra::io::TypeIdentifier*& type) {
        if (cursor.isEndOfObject())
            return nullptr;
        index = cursor.getIndex();
        PropertyDefinition* definition = cursor.getPropertyDefinition();
        ClassDefinition::PropertyTraits const* entry = cursor.getPropertyTraits();
        traits = entry;
        cursor.next();
        if (entry->oneToOne) {
            mLookahead = get32();
            type = typeOfValueMarker(mLookahead);
        } else {
            type = entry->type;
        }
        return definition;
    }

    // Whether these options admit exactly the properties that the cursors stand at: the options the
    // input was made with (or the default ones without), of the plain class, whose answer is its filter.
    bool cursorsAnswerFor(ReadOptions const* options) const noexcept {
        return options != nullptr && options == mOptionsAnsweredByCursors;
    }

    Model* getModel() const { return mModel.get(); }
    ReadOptions* getReadOptions() const { return mReadOptions.get(); }
    // The bytes taken by the scalar and array reads (binary strings are not counted).
    uint64_t getByteCount() const noexcept { return mByteCount; }

private:
    enum Context : int32_t { TOP_LEVEL = 0, OBJECT = 1, LIST = 2, MAP = 3 };

    // A stack whose first N entries live inside the input; an entry stays in place while deeper ones
    // are pushed and popped (the overflow is a deque).
    template <typename T, size_t N>
    class InlineStack {
    public:
        void push(T value) {
            if (mSize < N) {
                mInline[mSize] = value;
            } else {
                if (!mOverflow)
                    mOverflow = std::make_unique<std::deque<T>>();
                mOverflow->push_back(value);
            }
            ++mSize;
        }
        T& top() { return mSize <= N ? mInline[mSize - 1] : mOverflow->back(); }
        T const& top() const { return mSize <= N ? mInline[mSize - 1] : mOverflow->back(); }
        void pop() {
            if (mSize > N)
                mOverflow->pop_back();
            --mSize;
        }
        size_t size() const noexcept { return mSize; }
        bool empty() const noexcept { return mSize == 0; }

    private:
        T mInline[N];
        // Made on the first entry beyond N (an empty deque already allocates).
        std::unique_ptr<std::deque<T>> mOverflow;
        size_t mSize = 0;
    };

    // Over a memory or vector stream (the usual case) values are taken from the stream's bytes in place;
    // any other stream, and the end of the bytes, go through its reads.
    uint8_t const* peek(size_t count) const noexcept {
        if (mMemoryStream != nullptr)
            return mMemoryStream->peekBytes(count);
        if (mVectorStream != nullptr)
            return mVectorStream->peekBytes(count);
        return nullptr;
    }
    void advance(size_t count) noexcept {
        if (mMemoryStream != nullptr)
            mMemoryStream->advance(count);
        else
            mVectorStream->advance(count);
    }
    void take(uint8_t* bytes, size_t count);
    base::core::String getBinaryString();
    // A big-endian value of the size of Bits: from the bytes in place when they are there, otherwise
    // through the stream.
    template <typename Bits>
    Bits getBits() {
        if (uint8_t const* in = peek(sizeof(Bits))) [[likely]] {
            Bits bits;
            std::memcpy(&bits, in, sizeof bits);
            if constexpr (std::endian::native == std::endian::big || sizeof(Bits) == 1)
                ;
            else if constexpr (sizeof(Bits) == 2)
                bits = __builtin_bswap16(bits);
            else if constexpr (sizeof(Bits) == 4)
                bits = __builtin_bswap32(bits);
            else if constexpr (sizeof(Bits) == 8)
                bits = __builtin_bswap64(bits);
            advance(sizeof(Bits));
            mByteCount += sizeof(Bits);
            return bits;
        }
        return getBitsFromStream<Bits>();
    }
    template <typename Bits>
    Bits getBitsFromStream();
    uint8_t get8() { return getBits<uint8_t>(); }
    int32_t get32() { return static_cast<int32_t>(getBits<uint32_t>()); }
    int64_t get64() { return static_cast<int64_t>(getBits<uint64_t>()); }
    // The element count of an array, refused when negative.
    size_t getCount(char const* kind);
    template <typename T, typename Bits>
    void getNumbers(std::vector<T>* values, char const* kind);
    void readLookaheadInList();
    // What the marker or header read ahead for a one-to-one value announces.
    static pindra::io::TypeIdentifier* typeOfValueMarker(int32_t marker) noexcept {
        switch (marker) {
        case CompactBinarySerializationConstants::NULL_OBJECT:
            return pindra::io::TypeIdentifier::NULL_OBJECT;
        case CompactBinarySerializationConstants::OBJECT_REFERENCE:
            return pindra::io::TypeIdentifier::OBJECT_REFERENCE;
        case CompactBinarySerializationConstants::EXTERNAL_OBJECT_REFERENCE:
            return pindra::io::TypeIdentifier::EXTERNAL_OBJECT_REFERENCE;
        default:
            return pindra::io::TypeIdentifier::OBJECT;
        }
    }
    pindra::io::TypeIdentifier* readRelationshipValueType();

    uint64_t mByteCount = 0;
    base::core::SmartPtr<base::core::InputStream> mStream;
    base::core::MemoryInputStream* mMemoryStream = nullptr;
    base::core::VectorInputStream* mVectorStream = nullptr;
    bool mLittleEndianStrings = false; // the binary strings' headers follow the stream's byte order
    InlineStack<int32_t, 32> mContexts;
    base::core::SmartPtr<Model> mModel;
    base::core::SmartPtr<ReadOptions> mReadOptions;
    PropertyDefinitionFilter mFilter;
    ReadOptions const* mOptionsAnsweredByCursors = nullptr;
    // The class of the last header read by id within the current top-level object: a tree names few
    // classes, mostly one after the other.
    int32_t mLastHeader = 0;
    ClassDefinition* mLastHeaderClass = nullptr;
    InlineStack<CurrentPropertyDefinition, 16> mCursors;
    PropertyDefinition* mCurrentPropertyDefinition = nullptr;
    ClassDefinition::PropertyTraits const* mCurrentPropertyTraits = nullptr;
    int32_t mLookahead = 0;
    bool mEndOfMap = false;
    int32_t mObjectNesting = 0;
};

} // namespace pindra::core
