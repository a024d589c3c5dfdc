// A snapshot of which blocks of a stream one prime location wants primed: one allocation holding the
// location, the block count when it was made and one byte per block. A location whose wishes change
// makes a new entry; the stream's jobs swap it in on the media thread and free the old one. An entry can
// also be built in storage its caller holds (a pooled job's), without allocating.
#pragma once

#include <cstddef>
#include <cstdint>

namespace engine {

class SamplePrimeLocation;

class SamplePrimeLocationEntry {
public:
    // Asks the location about each of count blocks; throws std::bad_alloc.
    static SamplePrimeLocationEntry* create(SamplePrimeLocation* location, uint32_t count);
    static void destroy(SamplePrimeLocationEntry* entry);
    // The bytes an entry of count blocks takes.
    static size_t sizeFor(uint32_t count) { return sizeof(SamplePrimeLocationEntry) + count; }
    // Builds the entry in storage of at least sizeFor(count) bytes (8-byte aligned); never destroyed
    // through destroy. No allocation.
    static SamplePrimeLocationEntry* createIn(void* storage, SamplePrimeLocation* location, uint32_t count);
    // An entry of its own allocation with the same wishes; throws std::bad_alloc.
    static SamplePrimeLocationEntry* copy(SamplePrimeLocationEntry const& entry);

    SamplePrimeLocation* getLocation() const { return mLocation; }
    uint32_t getCount() const { return mCount; }
    bool wants(uint32_t block) const { return block < mCount && bytes()[block] != 0; }

private:
    SamplePrimeLocationEntry() = default;
    // The block bytes follow the fields in the same allocation.
    unsigned char* bytes() const {
        return reinterpret_cast<unsigned char*>(const_cast<SamplePrimeLocationEntry*>(this)) + sizeof(*this);
    }

    SamplePrimeLocation* mLocation = nullptr;
    uint32_t mCount = 0;
    uint32_t mPadding = 0;
};

} // namespace engine
