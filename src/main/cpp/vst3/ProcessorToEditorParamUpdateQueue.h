// Parameter values that change on a VST 3 plug-in's audio side travel to its edit controller through
// one of these queues: the audio thread records values by parameter index and publishes them once per
// block, the main thread drains what was published. Between two drains only the latest value of each
// parameter travels. One producer and one consumer thread, no locks; the committed flag hands the
// published set over (the producer writes it only while the flag is 0, the consumer reads it only while
// it is 1). Small and Medium keep one values array for both sides, so the consumer always gets the
// latest value of a published index, even one written after the commit; they deliver single precision.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

class ProcessorToEditorParamUpdateQueue {
public:
    using Callback = void (*)(void* context, int index, double value);

    virtual ~ProcessorToEditorParamUpdateQueue() = default;

    // The most parameters this kind of queue holds.
    virtual uint32_t maximumCapacity() const noexcept = 0;
    // Sizes the queue for `count` parameters and drops everything held. Not while the other side runs.
    virtual void reset(int count) = 0;
    // Producer: the parameter at `index` (below the count) now has `value`.
    virtual void update(int index, double value) = 0;
    // Producer: publishes what is pending unless the consumer has not taken the previous set yet.
    virtual void tryCommit() noexcept = 0;
    // Consumer: hands every published change to `callback`, then frees the published set.
    virtual void consume(void* context, Callback callback) = 0;

    // Either side: whether a published set waits for the consumer.
    bool isCommitted() const noexcept { return mCommitted.load(std::memory_order_seq_cst) != 0; }
    int getCount() const noexcept { return mCount; }

protected:
    // A sequentially consistent store: a full fence on this platform (and one ThreadSanitizer follows).
    void setCommitted(uint32_t committed) noexcept { mCommitted.store(committed, std::memory_order_seq_cst); }

    std::atomic<uint32_t> mCommitted{0};
    int mCount = 0;
};

// Up to 64 parameters: one mask per side.
class SmallProcessorToEditorParamUpdateQueue final : public ProcessorToEditorParamUpdateQueue {
public:
    static constexpr uint32_t CAPACITY = 64;

    uint32_t maximumCapacity() const noexcept override { return CAPACITY; }
    void reset(int count) override;
    void update(int index, double value) override;
    void tryCommit() noexcept override;
    void consume(void* context, Callback callback) override;
    // Empties the queue as a reset to 0 does.
    void release() { reset(0); }

private:
    std::atomic<double> mValues[CAPACITY] = {};
    uint64_t mPending = 0;
    uint64_t mPublished = 0;
};

// Up to 4,096 parameters: a mask word per 64 parameters per side, and a summary of the set words.
class MediumProcessorToEditorParamUpdateQueue final : public ProcessorToEditorParamUpdateQueue {
public:
    static constexpr uint32_t CAPACITY = 4096;

    uint32_t maximumCapacity() const noexcept override { return CAPACITY; }
    // A count of 0 frees the arrays; throws std::bad_alloc when they cannot be made.
    void reset(int count) override;
    void update(int index, double value) override;
    void tryCommit() noexcept override;
    void consume(void* context, Callback callback) override;
    // Empties the queue and frees its arrays.
    void release() { reset(0); }

    uint16_t getWordCount() const noexcept { return mWordCount; }
    // The pending mask word (producer side; tests).
    uint64_t getPendingWord(int word) const noexcept { return mPendingWords[static_cast<size_t>(word)]; }

private:
    std::unique_ptr<std::atomic<double>[]> mValues;
    uint16_t mWordCount = 0;
    std::unique_ptr<uint64_t[]> mPendingWords;
    std::unique_ptr<uint64_t[]> mPublishedWords;
    uint64_t mPendingSummary = 0;
    uint64_t mPublishedSummary = 0;
};

// Any number of parameters: (index, value) entries in the order their indexes first changed, exact
// values. Each update searches the pending entries, and appending may allocate on the audio thread,
// which is why it is used only for more than 4,095 parameters.
class SlowProcessorToEditorParamUpdateQueue final : public ProcessorToEditorParamUpdateQueue {
public:
    uint32_t maximumCapacity() const noexcept override { return UINT32_MAX; }
    void reset(int count) override;
    void update(int index, double value) override;
    void tryCommit() noexcept override;
    void consume(void* context, Callback callback) override;

private:
    struct Entry {
        int32_t index;
        double value;
    };
    std::vector<Entry> mPending;
    std::vector<Entry> mPublished;
};

class ProcessorToEditorParamUpdateQueueFactory {
public:
    // The largest parameter count a queue is made for.
    static constexpr int MAXIMUM_COUNT = 0x3FFFF;

    // Small below 64 parameters, Medium below 4,096, Slow up to MAXIMUM_COUNT, each reset to `count`;
    // null beyond.
    static std::unique_ptr<ProcessorToEditorParamUpdateQueue> allocate(int count);
    // Keeps `queue` (reset to `count`) while its capacity holds count and capacity / 64 is at most count,
    // else replaces it by allocate(count): a Slow queue is thus always replaced.
    static void reset(std::unique_ptr<ProcessorToEditorParamUpdateQueue>& queue, int count);
};
