// The lock-free rings against moodycamel::ConcurrentQueue (Debian libconcurrentqueue-dev). One
// iteration moves 2^20 pointers from the producers to the consumers, on threads started for it; the
// rate is items per second of wall time. Our rings are bounded (65536 slots, a full ring makes the
// producer retry); moodycamel's queue grows by blocks and is used without producer tokens, as our
// callers use theirs.
#include "base/core/ConcurrentQueue.h"

#include <benchmark/benchmark.h>
#include <concurrentqueue/concurrentqueue.h>

#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

using namespace base::core;

namespace {

constexpr int64_t ITEMS = int64_t{1} << 20;
constexpr int RING_CAPACITY = 65536;

struct OurMpmc {
    ConcurrentQueue queue{RING_CAPACITY};
    bool push(void* p) { return queue.push(p); }
    bool pop(void*& p) { return queue.tryPop(p); }
};

struct OurSpsc {
    SingleReaderSingleWriterQueue queue{RING_CAPACITY};
    bool push(void* p) { return queue.push(p); }
    bool pop(void*& p) { return queue.tryPop(p); }
};

struct Moodycamel {
    moodycamel::ConcurrentQueue<void*> queue{RING_CAPACITY};
    bool push(void* p) { return queue.enqueue(p); }
    bool pop(void*& p) { return queue.try_dequeue(p); }
};

// Moves ITEMS entries through `queue` with `producers` and `consumers` threads.
template <typename Queue>
void transfer(Queue& queue, int producers, int consumers) {
    std::atomic<int64_t> received{0};
    std::vector<std::thread> threads;
    for (int p = 0; p < producers; ++p) {
        threads.emplace_back([&, p] {
            int64_t share = ITEMS / producers + (p < ITEMS % producers ? 1 : 0);
            for (int64_t i = 1; i <= share; ++i) {
                while (!queue.push(reinterpret_cast<void*>(static_cast<uintptr_t>(i))))
                    std::this_thread::yield();
            }
        });
    }
    for (int c = 0; c < consumers; ++c) {
        threads.emplace_back([&] {
            void* entry;
            while (received.load(std::memory_order_relaxed) < ITEMS) {
                if (queue.pop(entry))
                    received.fetch_add(1, std::memory_order_relaxed);
                else
                    std::this_thread::yield();
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
}

template <typename Queue>
void BM_Transfer(benchmark::State& state) {
    int producers = static_cast<int>(state.range(0));
    int consumers = static_cast<int>(state.range(1));
    Queue queue;
    for (auto _ : state)
        transfer(queue, producers, consumers);
    state.SetItemsProcessed(state.iterations() * ITEMS);
}

BENCHMARK_TEMPLATE(BM_Transfer, OurSpsc)->Args({1, 1})->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_Transfer, OurMpmc)->Args({1, 1})->Args({4, 4})->Args({8, 8})->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_Transfer, Moodycamel)->Args({1, 1})->Args({4, 4})->Args({8, 8})->UseRealTime()->Unit(benchmark::kMillisecond);

// One thread pushing and popping in turn: the cost of the operations without contention.
template <typename Queue>
void BM_PushPop(benchmark::State& state) {
    Queue queue;
    void* entry = nullptr;
    for (auto _ : state) {
        queue.push(&queue);
        queue.pop(entry);
        benchmark::DoNotOptimize(entry);
    }
}

BENCHMARK_TEMPLATE(BM_PushPop, OurSpsc);
BENCHMARK_TEMPLATE(BM_PushPop, OurMpmc);
BENCHMARK_TEMPLATE(BM_PushPop, Moodycamel);

} // namespace
