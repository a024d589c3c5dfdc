/*
 * Answers block by block whether a block is wanted, from a heap bitmap reached through an atomic
 * pointer. Changes of size and rewrites from ranges fill a private bitmap first and publish it
 * through replace; setBlockBit alone edits the published one. A reader loads the pointer once per
 * call, so the size and bits it uses belong together. Writers load, build and store without a
 * compare, so two of them at once could lose an update.
 */
#include "src/main/model-cpp/media/SampleReferencePrimeLocationLocation.h"

#include "src/main/cpp/io/MediaManager.h"

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>

namespace mvr::core {

SampleReferencePrimeLocationLocation::~SampleReferencePrimeLocationLocation() {
    freeBitmap(mBitmap.load(std::memory_order_acquire));
}

SampleReferencePrimeLocationLocation::Bitmap* SampleReferencePrimeLocationLocation::makeBitmap(int32_t blocks) {
    // A count of 0 still gets one byte, and 16 blocks get 16 / 8 + 1 = 3. calloc leaves every bit
    // clear.
    size_t const bytes = offsetof(Bitmap, bits) + size_t(blocks) / 8 + 1;
    auto* bitmap = static_cast<Bitmap*>(std::calloc(1, bytes));
    if (bitmap == nullptr)
        throw std::bad_alloc();
    bitmap->size = blocks;
    return bitmap;
}

void SampleReferencePrimeLocationLocation::freeBitmap(void* bitmap) {
    std::free(bitmap);
}

namespace {

// The byte of a block, read and written atomically: setBlockBit changes a published bitmap while the
// media thread reads it.
std::atomic_ref<uint8_t> byteOf(uint8_t const* bits, int block) {
    return std::atomic_ref<uint8_t>(const_cast<uint8_t*>(bits)[block / 8]);
}

uint8_t maskOf(int block) {
    // The lowest block of a byte is its highest bit: block 10 is in byte 1 with mask 0x80 >> 2 =
    // 0x20.
    return uint8_t(0x80u >> (block % 8));
}

} // namespace

bool SampleReferencePrimeLocationLocation::bit(Bitmap const* bitmap, int block) {
    return bitmap != nullptr && block >= 0 && block < bitmap->size &&
           (byteOf(bitmap->bits, block).load(std::memory_order_relaxed) & maskOf(block)) != 0;
}

void SampleReferencePrimeLocationLocation::replace(Bitmap* old, Bitmap* next) {
    // The release store pairs with the readers' acquire loads: whoever sees the new pointer also
    // sees the size and bits written before it.
    mBitmap.store(next, std::memory_order_release);
    // The media thread may be reading the old bitmap: it goes after the jobs posted before.
    if (old != nullptr)
        engine::MediaManager::deleteObjectOnQueue(old, &freeBitmap);
}

void SampleReferencePrimeLocationLocation::setBlockBit(int block, bool on) {
    Bitmap* bitmap = mBitmap.load(std::memory_order_acquire);
    if (bitmap == nullptr || block < 0 || block >= bitmap->size)
        return;
    if (on)
        byteOf(bitmap->bits, block).fetch_or(maskOf(block), std::memory_order_relaxed);
    else
        byteOf(bitmap->bits, block).fetch_and(uint8_t(~maskOf(block)), std::memory_order_relaxed);
}

void SampleReferencePrimeLocationLocation::allocateBuffer(int blocks) {
    if (blocks < 0)
        return;
    Bitmap* old = mBitmap.load(std::memory_order_acquire);
    Bitmap* next = makeBitmap(blocks);
    // Going from 20 blocks to 12 copies the bits of blocks 0 to 11. Plain writes are enough, as no
    // reader can reach next before replace.
    int32_t const kept = old ? std::min(old->size, int32_t(blocks)) : 0;
    for (int32_t b = 0; b < kept; ++b)
        if (bit(old, b))
            next->bits[b / 8] = uint8_t(next->bits[b / 8] | maskOf(b));
    replace(old, next);
}

bool SampleReferencePrimeLocationLocation::wantsBlockPrimed(int block) {
    return bit(mBitmap.load(std::memory_order_acquire), block);
}

bool SampleReferencePrimeLocationLocation::getBlockBit(int block) const {
    return bit(mBitmap.load(std::memory_order_acquire), block);
}

int32_t SampleReferencePrimeLocationLocation::getSize() const {
    Bitmap const* bitmap = mBitmap.load(std::memory_order_acquire);
    return bitmap ? bitmap->size : 0;
}

void SampleReferencePrimeLocationLocation::onInterleavedBlockRangesChanged(std::vector<int32_t> const& ranges) {
    Bitmap* old = mBitmap.load(std::memory_order_acquire);
    int32_t size = old ? old->size : 0;
    // INT32_MAX is left out because adding 1 would overflow. Without a bitmap, the ranges 0, 3, 8,
    // 9 give a size of 10 and set blocks 0 to 3 and 8 to 9.
    if (ranges.size() >= 2 && ranges[ranges.size() - 1] >= size && ranges[ranges.size() - 1] < INT32_MAX)
        size = ranges[ranges.size() - 1] + 1;
    if (old == nullptr && size == 0)
        return;
    Bitmap* next = makeBitmap(size);
    // An odd value at the end has no partner and is skipped; a negative first block starts at 0.
    for (size_t i = 0; i + 1 < ranges.size(); i += 2)
        for (int32_t b = std::max(ranges[i], 0); b <= ranges[i + 1] && b < size; ++b)
            next->bits[b / 8] = uint8_t(next->bits[b / 8] | maskOf(b));
    bool changed = old == nullptr || old->size != size;
    for (int32_t b = 0; b < size && !changed; ++b)
        changed = bit(old, b) != bit(next, b);
    if (!changed) {
        // This bitmap was never published, so it can be freed here without the media queue.
        freeBitmap(next);
        return;
    }
    replace(old, next);
    ++mInvalidations;
    invalidateRange();
}

} // namespace mvr::core
