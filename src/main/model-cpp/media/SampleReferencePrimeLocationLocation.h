// The engine's prime location of a sample file: a bitmap of the blocks the media layer keeps loaded, set
// from the block ranges of its model object and asked block by block by the media thread. A rewrite or a
// new size builds a new bitmap and swaps it in atomically; the old one is freed on the media queue, after
// every job that may still read it, so the media thread never reads a bitmap that is being written or
// freed. A single bit changes in place, as one atomic operation on its byte, which a concurrent reader
// sees either before or after. Writes on the object-manager thread; wantsBlockPrimed on the media thread.
// Deleted on the media queue (deletePrimeLocation).
#pragma once

#include "src/main/cpp/io/SamplePrimeLocation.h"
#include "src/main/cpp/io/SampleStream.h"

#include <atomic>
#include <cstdint>
#include <vector>

namespace mvr::core {

class SampleReferencePrimeLocation;

class SampleReferencePrimeLocationLocation : public engine::SamplePrimeLocation {
public:
    explicit SampleReferencePrimeLocationLocation(SampleReferencePrimeLocation* owner) : mOwner(owner) {}
    ~SampleReferencePrimeLocationLocation() override;

    bool wantsBlockPrimed(int block) override;
    // The same test: the bitmap exists, 0 <= block < size and the block's bit is set.
    bool getBlockBit(int block) const;
    // Sets or clears the bit of a block within the size; without a bitmap, or outside it, nothing happens.
    // The media layer is not told (a rewrite from the ranges tells it).
    void setBlockBit(int block, bool on);
    // A bitmap of the given number of blocks in place of the current one: the blocks both have keep their
    // bits, the others are clear, so the media thread never sees an unwritten wish. A negative count
    // changes nothing.
    void allocateBuffer(int blocks);
    int32_t getSize() const;

    // The ranges are pairs of first and last block, inclusive, ascending. The bitmap grows to the last
    // block (it never shrinks); when a bit changed, the media layer is told to read the wishes again.
    void onInterleavedBlockRangesChanged(std::vector<int32_t> const& ranges);

    SampleReferencePrimeLocation* getOwner() const { return mOwner; }
    int getInvalidationCount() const { return mInvalidations; }

private:
    struct Bitmap {
        int32_t size;
        uint8_t bits[1];
    };
    static Bitmap* makeBitmap(int32_t blocks);
    static void freeBitmap(void* bitmap);
    static bool bit(Bitmap const* bitmap, int block);
    // Publishes the new bitmap; the old one goes to the media queue.
    void replace(Bitmap* old, Bitmap* next);

    SampleReferencePrimeLocation* const mOwner;
    std::atomic<Bitmap*> mBitmap{nullptr};
    int mInvalidations = 0;
};

} // namespace mvr::core
