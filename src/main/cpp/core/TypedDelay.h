// A ring of one value per sample over recent chunks (beat times, tempo, transport flags), written by the
// transport once per sample and read through the context by processors that look back in time.
// Sized on the object-manager thread; written and read on the audio thread.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace engine {

template <typename T>
class TypedDelay {
public:
    explicit TypedDelay(int32_t length) : mLength(length > 0 ? length : 1), mValues(new T[size_t(mLength)]()) {}

    // Advances to the next slot (wrapping at the length) and stores the value there.
    void write(T const& value) {
        mWriteIndex = mWriteIndex + 1 >= mLength ? 0 : mWriteIndex + 1;
        mValues[size_t(mWriteIndex)] = value;
    }

    // Stores `count` values, oldest first, exactly as `count` calls of write would: at most two copies.
    void writeBlock(T const* values, size_t count) {
        if (count == 0)
            return;
        size_t const length = size_t(mLength);
        size_t start = size_t(mWriteIndex + 1) % length;
        if (count > length) {
            // Only the newest `length` values stay; the ones before would be overwritten.
            size_t const skipped = count - length;
            start = (start + skipped) % length;
            values += skipped;
            count = length;
        }
        size_t const first = std::min(count, length - start);
        std::copy(values, values + first, mValues.get() + start);
        std::copy(values + first, values + count, mValues.get());
        mWriteIndex = int32_t((start + count - 1) % length);
    }

    // Stores `count` copies of one value, exactly as `count` calls of write would.
    void writeRepeated(T const& value, size_t count) {
        if (count == 0)
            return;
        size_t const length = size_t(mLength);
        size_t const start = size_t(mWriteIndex + 1) % length;
        if (count >= length) {
            std::fill(mValues.get(), mValues.get() + length, value);
        } else {
            size_t const first = std::min(count, length - start);
            std::fill(mValues.get() + start, mValues.get() + start + first, value);
            std::fill(mValues.get(), mValues.get() + (count - first), value);
        }
        mWriteIndex = int32_t((start + count - 1) % length);
    }

    // The value `back` samples before the newest one. The distance wraps at the ring's length, so the
    // read stays inside the ring whatever distance a caller computes.
    T const& getDelayed(int64_t back) const {
        int64_t k = back % mLength;
        if (k < 0)
            k += mLength;
        int64_t index = int64_t(mWriteIndex < 0 ? 0 : mWriteIndex) - k;
        if (index < 0)
            index += mLength;
        return mValues[size_t(index)];
    }

    int32_t getWriteIndex() const { return mWriteIndex; }
    int32_t getLength() const { return mLength; }

private:
    int32_t mWriteIndex = -1; // the newest entry; -1 before the first write
    int32_t mLength;
    std::unique_ptr<T[]> mValues;
};

} // namespace engine
