// The temporary allocator's pools against glibc malloc/free, with the engine's pool sizes (16384 blocks
// of 8 to 128 bytes, 1024 of 256). "Pair" takes and returns one 64-byte block per iteration; "Batch"
// takes 256 blocks and returns them all, so the bitmap search meets taken words; the threaded runs
// share the one process-wide pool.
#include "base/core/TemporaryAllocator.h"

#include <benchmark/benchmark.h>

#include <cstdlib>

using namespace base::core;

namespace {

constexpr unsigned long BLOCK = 64;
constexpr int BATCH = 256;

void setUpPools() {
    static bool const done = [] {
        TemporaryAllocator::initializeStaticAllocatorSize(16384, 16384, 16384, 16384, 16384, 1024);
        return true;
    }();
    benchmark::DoNotOptimize(done);
}

void BM_Pair_TemporaryAllocator(benchmark::State& state) {
    setUpPools();
    for (auto _ : state) {
        void* block = TemporaryAllocator::allocate(BLOCK);
        benchmark::DoNotOptimize(block);
        TemporaryAllocator::release(BLOCK, block);
    }
}
BENCHMARK(BM_Pair_TemporaryAllocator);
BENCHMARK(BM_Pair_TemporaryAllocator)->Threads(4)->UseRealTime();

void BM_Pair_malloc(benchmark::State& state) {
    for (auto _ : state) {
        void* block = std::malloc(BLOCK);
        benchmark::DoNotOptimize(block);
        std::free(block);
    }
}
BENCHMARK(BM_Pair_malloc);
BENCHMARK(BM_Pair_malloc)->Threads(4)->UseRealTime();

void BM_Batch_TemporaryAllocator(benchmark::State& state) {
    setUpPools();
    void* blocks[BATCH];
    for (auto _ : state) {
        for (void*& block : blocks)
            block = TemporaryAllocator::allocate(BLOCK);
        benchmark::DoNotOptimize(blocks);
        for (void* block : blocks)
            TemporaryAllocator::release(BLOCK, block);
    }
    state.SetItemsProcessed(state.iterations() * BATCH);
}
BENCHMARK(BM_Batch_TemporaryAllocator);
BENCHMARK(BM_Batch_TemporaryAllocator)->Threads(4)->UseRealTime();

void BM_Batch_malloc(benchmark::State& state) {
    void* blocks[BATCH];
    for (auto _ : state) {
        for (void*& block : blocks)
            block = std::malloc(BLOCK);
        benchmark::DoNotOptimize(blocks);
        for (void* block : blocks)
            std::free(block);
    }
    state.SetItemsProcessed(state.iterations() * BATCH);
}
BENCHMARK(BM_Batch_malloc);
BENCHMARK(BM_Batch_malloc)->Threads(4)->UseRealTime();

} // namespace
