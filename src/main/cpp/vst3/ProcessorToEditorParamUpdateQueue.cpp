/*
 * Carries changed parameter values from a producer to a consumer in three kinds of queue that
 * share one cycle. An update is collected on the pending side, tryCommit moves that side to the
 * published one and raises the committed flag, and consume delivers the published side and lowers
 * the flag. While the flag is up, tryCommit does nothing and later updates gather for the next
 * commit. Small and Medium mark changed indexes as bits beside an array of values, while Slow
 * lists index and value pairs. The factory picks the kind by parameter count.
 */
#include "src/main/cpp/vst3/ProcessorToEditorParamUpdateQueue.h"

#include <algorithm>

namespace {

// Calls back for every set bit of `mask`, lowest first, with `base` added to the bit's number.
template <typename Deliver>
void forEachBit(uint64_t mask, int base, Deliver deliver) {
    // The test also keeps 0 away from __builtin_ctzll, whose result is undefined for it. Each
    // round clears the lowest set bit: 0b10100 delivers base + 2, then base + 4.
    while (mask != 0) {
        deliver(base + __builtin_ctzll(mask));
        mask &= mask - 1;
    }
}

double singlePrecision(std::atomic<double> const& value) noexcept {
    return static_cast<double>(static_cast<float>(value.load(std::memory_order_relaxed)));
}

} // namespace

// The old values may stay in the array, since an index is delivered only after an update has set
// its bit.
void SmallProcessorToEditorParamUpdateQueue::reset(int count) {
    mCount = count;
    mPending = 0;
    mPublished = 0;
    setCommitted(0);
}

void SmallProcessorToEditorParamUpdateQueue::update(int index, double value) {
    mValues[index].store(value, std::memory_order_relaxed);
    // The index must be below 64, or the shift is undefined. The mask needs no atomic because only
    // the producer touches it between resets.
    mPending |= uint64_t{1} << index;
}

void SmallProcessorToEditorParamUpdateQueue::tryCommit() noexcept {
    if (isCommitted() || mPending == 0)
        return;
    // The mask is a plain integer, so it must be written before the flag is raised.
    mPublished = mPending;
    mPending = 0;
    setCommitted(1);
}

void SmallProcessorToEditorParamUpdateQueue::consume(void* context, Callback callback) {
    if (!isCommitted())
        return;
    forEachBit(mPublished, 0, [&](int index) { callback(context, index, singlePrecision(mValues[index])); });
    // Lowered only after the last callback, because from here on the producer may overwrite
    // mPublished.
    setCommitted(0);
}

void MediumProcessorToEditorParamUpdateQueue::reset(int count) {
    mCount = count;
    mPendingSummary = 0;
    mPublishedSummary = 0;
    setCommitted(0);
    if (count <= 0) {
        mValues.reset();
        mPendingWords.reset();
        mPublishedWords.reset();
        mWordCount = 0;
        return;
    }
    // Rounds up: 64 parameters need one word, 65 need two. 4,096 need 64, as many as the summary
    // has bits.
    auto words = static_cast<uint16_t>((count + 63) / 64);
    mValues = std::make_unique<std::atomic<double>[]>(static_cast<size_t>(count));
    mPendingWords = std::make_unique<uint64_t[]>(words);
    mPublishedWords = std::make_unique<uint64_t[]>(words);
    mWordCount = words;
}

void MediumProcessorToEditorParamUpdateQueue::update(int index, double value) {
    mValues[static_cast<size_t>(index)].store(value, std::memory_order_relaxed);
    int const word = index / 64;
    // Index 130 sets bit 2 of word 2, and bit 2 of the summary.
    mPendingWords[static_cast<size_t>(word)] |= uint64_t{1} << (index % 64);
    mPendingSummary |= uint64_t{1} << word;
}

void MediumProcessorToEditorParamUpdateQueue::tryCommit() noexcept {
    if (isCommitted() || mPendingSummary == 0)
        return;
    mPublishedSummary = mPendingSummary;
    mPendingSummary = 0;
    // Swapping the pointers avoids copying the words. The array that comes back still holds the
    // previous set and must be cleared before the next update.
    std::swap(mPendingWords, mPublishedWords);
    std::fill_n(mPendingWords.get(), mWordCount, uint64_t{0});
    setCommitted(1);
}

void MediumProcessorToEditorParamUpdateQueue::consume(void* context, Callback callback) {
    if (!isCommitted())
        return;
    // The summary lets whole words without changes be skipped.
    forEachBit(mPublishedSummary, 0, [&](int word) {
        forEachBit(mPublishedWords[static_cast<size_t>(word)], word * 64,
                   [&](int index) { callback(context, index, singlePrecision(mValues[static_cast<size_t>(index)])); });
    });
    setCommitted(0);
}

void SlowProcessorToEditorParamUpdateQueue::reset(int count) {
    mCount = count;
    setCommitted(0);
}

void SlowProcessorToEditorParamUpdateQueue::update(int index, double value) {
    for (Entry& entry : mPending) {
        if (entry.index == index) {
            entry.value = value;
            return;
        }
    }
    mPending.push_back({index, value});
}

void SlowProcessorToEditorParamUpdateQueue::tryCommit() noexcept {
    if (isCommitted() || mPending.empty())
        return;
    std::swap(mPending, mPublished);
    // The swap brought back the entries already delivered; clearing drops them but keeps the
    // vector's capacity for later updates.
    mPending.clear();
    setCommitted(1);
}

void SlowProcessorToEditorParamUpdateQueue::consume(void* context, Callback callback) {
    if (!isCommitted())
        return;
    for (Entry const& entry : mPublished)
        callback(context, entry.index, entry.value);
    setCommitted(0);
}

std::unique_ptr<ProcessorToEditorParamUpdateQueue> ProcessorToEditorParamUpdateQueueFactory::allocate(int count) {
    std::unique_ptr<ProcessorToEditorParamUpdateQueue> queue;
    if (count < 64)
        queue = std::make_unique<SmallProcessorToEditorParamUpdateQueue>();
    else if (count < 4096)
        queue = std::make_unique<MediumProcessorToEditorParamUpdateQueue>();
    else if (count <= MAXIMUM_COUNT)
        queue = std::make_unique<SlowProcessorToEditorParamUpdateQueue>();
    else
        return nullptr;
    queue->reset(count);
    return queue;
}

void ProcessorToEditorParamUpdateQueueFactory::reset(std::unique_ptr<ProcessorToEditorParamUpdateQueue>& queue,
                                                     int count) {
    if (queue != nullptr) {
        uint32_t const capacity = queue->maximumCapacity();
        auto const wanted = static_cast<uint32_t>(count);
        // A Medium queue is kept for counts from 64 to 4,096 (4096 / 64 = 64), a Small one from 1
        // to 64; outside that range a new queue is made.
        if (capacity >= wanted && capacity / 64 <= wanted) {
            queue->reset(count);
            return;
        }
    }
    // Beyond MAXIMUM_COUNT this leaves the caller's pointer null.
    queue = allocate(count);
}
