#include "src/main/cpp/io/SamplePrimeLocationEntry.h"

#include "src/main/cpp/io/SamplePrimeLocation.h"

#include <cstdlib>
#include <new>

namespace engine {

SamplePrimeLocationEntry* SamplePrimeLocationEntry::create(SamplePrimeLocation* location, uint32_t count) {
    void* block = std::malloc(sizeof(SamplePrimeLocationEntry) + count);
    if (block == nullptr)
        throw std::bad_alloc();
    auto* entry = new (block) SamplePrimeLocationEntry;
    entry->mLocation = location;
    entry->mCount = count;
    for (uint32_t b = 0; b < count; ++b)
        entry->bytes()[b] = location->wantsBlockPrimed(int(b)) ? 1 : 0;
    return entry;
}

void SamplePrimeLocationEntry::destroy(SamplePrimeLocationEntry* entry) {
    std::free(entry);
}

} // namespace engine
