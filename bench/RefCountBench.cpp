// Reference counting: a SmartPtr copy and destruction on an Object against a std::shared_ptr copy.
// Both counts are atomic read-modify-writes; the SmartPtr release also checks the deletion guard.
#include "base/core/Object.h"

#include <benchmark/benchmark.h>

#include <memory>

using namespace base::core;

namespace {

// Shared by all benchmark threads, so the threaded runs measure a contended count.
SmartPtr<Object> const gObject(new Object());
std::shared_ptr<int> const gShared = std::make_shared<int>(0);

void BM_CopyDestroy_SmartPtr(benchmark::State& state) {
    for (auto _ : state) {
        SmartPtr<Object> copy(gObject);
        benchmark::DoNotOptimize(copy.get());
    }
}
BENCHMARK(BM_CopyDestroy_SmartPtr);
BENCHMARK(BM_CopyDestroy_SmartPtr)->Threads(4);

void BM_CopyDestroy_sharedPtr(benchmark::State& state) {
    for (auto _ : state) {
        std::shared_ptr<int> copy(gShared);
        benchmark::DoNotOptimize(copy.get());
    }
}
BENCHMARK(BM_CopyDestroy_sharedPtr);
BENCHMARK(BM_CopyDestroy_sharedPtr)->Threads(4);

} // namespace
