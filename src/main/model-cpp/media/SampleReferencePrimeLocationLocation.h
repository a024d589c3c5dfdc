// The engine's prime location of a sample file: which blocks of the file the media layer keeps loaded.
// Until the media layer primes blocks, this object only keeps the block ranges it was last told and how
// often it was told, for the prime location's model object that owns it. Object-manager thread.
#pragma once

#include <cstdint>
#include <vector>

namespace mvr::core {

class SampleReferencePrimeLocation;

class SampleReferencePrimeLocationLocation {
public:
    explicit SampleReferencePrimeLocationLocation(SampleReferencePrimeLocation* owner) : mOwner(owner) {}

    // The ranges are pairs of first and last block, inclusive.
    void onInterleavedBlockRangesChanged(std::vector<int32_t> const& ranges);

    SampleReferencePrimeLocation* getOwner() const { return mOwner; }
    std::vector<int32_t> const& getBlockRanges() const { return mRanges; }
    int getChangeCount() const { return mChanges; }

private:
    SampleReferencePrimeLocation* const mOwner;
    std::vector<int32_t> mRanges;
    int mChanges = 0;
};

} // namespace mvr::core
