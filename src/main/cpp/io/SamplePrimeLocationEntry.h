// A snapshot of which blocks of a stream one prime location wants primed: one allocation holding the
// location, the block count when it was made and one byte per block. A location whose wishes change
// makes a new entry; the stream's jobs swap it in on the media thread and free the old one.
#pragma once

#include <cstdint>

namespace engine {

class SamplePrimeLocation;

class SamplePrimeLocationEntry {
public:
    // Asks the location about each of count blocks; throws std::bad_alloc.
    static SamplePrimeLocationEntry* create(SamplePrimeLocation* location, uint32_t count);
    static void destroy(SamplePrimeLocationEntry* entry);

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
