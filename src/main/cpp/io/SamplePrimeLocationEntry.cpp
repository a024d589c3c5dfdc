/*
 * Builds, duplicates and frees variable-length block snapshots: heap entries come from malloc and
 * are filled by the same in-place builder that pooled jobs call on their own storage.
 */
#include "src/main/cpp/io/SamplePrimeLocationEntry.h"

#include "src/main/cpp/io/SamplePrimeLocation.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace engine {

SamplePrimeLocationEntry* SamplePrimeLocationEntry::create(SamplePrimeLocation* location, uint32_t count) {
    void* block = std::malloc(sizeFor(count));
    if (block == nullptr)
        throw std::bad_alloc();
    return createIn(block, location, count);
}

SamplePrimeLocationEntry* SamplePrimeLocationEntry::createIn(void* storage, SamplePrimeLocation* location,
                                                             uint32_t count) {
    auto* entry = new (storage) SamplePrimeLocationEntry;
    entry->mLocation = location;
    entry->mCount = count;
    // The location answers on the calling thread, so a later change of its wishes shows only in a
    // newly built entry.
    for (uint32_t b = 0; b < count; ++b)
        entry->bytes()[b] = location->wantsBlockPrimed(int(b)) ? 1 : 0;
    return entry;
}

SamplePrimeLocationEntry* SamplePrimeLocationEntry::copy(SamplePrimeLocationEntry const& entry) {
    void* block = std::malloc(sizeFor(entry.mCount));
    if (block == nullptr)
        throw std::bad_alloc();
    // A flat copy is enough because the entry owns nothing outside its block; with 8-byte
    // pointers, 10 blocks take 16 + 10 = 26 bytes. The location is not asked again.
    std::memcpy(block, &entry, sizeFor(entry.mCount));
    return static_cast<SamplePrimeLocationEntry*>(block);
}

void SamplePrimeLocationEntry::destroy(SamplePrimeLocationEntry* entry) {
    // Pairs with the malloc in create and copy; the plain fields need no destructor call.
    std::free(entry);
}

} // namespace engine
