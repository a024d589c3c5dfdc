// Owned sample arrays aligned to 32 bytes, with their storage rounded up to whole 32-byte blocks so that
// the vector functions may process whole blocks of 8 floats (4 doubles) past the last element.
// Movable, not copyable; used by one thread at a time. Allocation happens at construction or in
// allocate(), never on the audio path.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

namespace engine {

template <typename T>
class aligned_array {
public:
    aligned_array() = default;
    explicit aligned_array(uint32_t count) { allocate(count); }
    aligned_array(aligned_array&& other) noexcept : data(other.data), size(other.size) {
        other.data = nullptr;
        other.size = 0;
    }
    aligned_array& operator=(aligned_array&& other) noexcept {
        if (this != &other) {
            std::free(data);
            data = other.data;
            size = other.size;
            other.data = nullptr;
            other.size = 0;
        }
        return *this;
    }
    aligned_array(aligned_array const&) = delete;
    aligned_array& operator=(aligned_array const&) = delete;
    ~aligned_array() { std::free(data); }

    // Storage bytes for count elements: whole 32-byte blocks.
    static size_t storageBytes(uint32_t count) { return (size_t(count) * sizeof(T) + 31) / 32 * 32; }

    // For an empty array: earlier storage is not released. Throws std::bad_alloc.
    T* allocate(uint32_t count) {
        void* block = nullptr;
        size_t const bytes = storageBytes(count);
        if (posix_memalign(&block, 32, bytes == 0 ? 32 : bytes) != 0 || block == nullptr)
            throw std::bad_alloc();
        data = static_cast<T*>(block);
        size = count;
        return data;
    }

    // Exactly size elements.
    void set(T value) {
        for (uint32_t i = 0; i < size; ++i)
            data[i] = value;
    }
    // Whole 16-byte blocks: size rounded up to 4 floats or 2 doubles.
    void zero() {
        if (data != nullptr)
            std::memset(data, 0, (size_t(size) * sizeof(T) + 15) / 16 * 16);
    }

    T& operator[](uint32_t i) { return data[i]; }
    T const& operator[](uint32_t i) const { return data[i]; }

    T* data = nullptr;
    uint32_t size = 0;
};

using float_array = aligned_array<float>;
using double_array = aligned_array<double>;

} // namespace engine
