// Engine core against plain-heap baselines.
//  - Node message records: Arguments from the 128-byte lock-free pool (create, two values, delete) against
//    the same record constructed in a malloc block and freed; 1 and 8 threads.
//  - Event appends: 64 note events appended to an EventBuffer and cleared per chunk, against
//    std::vector<NoteEvent>::push_back into reserved storage; items/s is appends per second.
#include "base/core/TemporaryAllocator.h"
#include "src/main/cpp/core/Arguments.h"
#include "src/main/include/engine/event/EventBuffer.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <new>
#include <vector>

using namespace engine;

namespace {

constexpr int EVENTS_PER_CHUNK = 64;

void setUpPools() {
    static bool const done = [] {
        base::core::TemporaryAllocator::initializeStaticAllocatorSize(16384, 16384, 16384, 16384, 16384, 1024);
        return true;
    }();
    benchmark::DoNotOptimize(done);
}

void BM_Arguments_Pool(benchmark::State& state) {
    setUpPools();
    for (auto _ : state) {
        Arguments* a = Arguments::createWithIntDouble(7, 0.5);
        benchmark::DoNotOptimize(a);
        delete a;
    }
}
BENCHMARK(BM_Arguments_Pool);
BENCHMARK(BM_Arguments_Pool)->Threads(8)->UseRealTime();

void BM_Arguments_malloc(benchmark::State& state) {
    for (auto _ : state) {
        void* block = std::malloc(Arguments::POOL_BLOCK_SIZE);
        Arguments* a = new (block) Arguments();
        a->addInt(7)->addDouble(0.5);
        benchmark::DoNotOptimize(a);
        a->~Arguments();
        std::free(block);
    }
}
BENCHMARK(BM_Arguments_malloc);
BENCHMARK(BM_Arguments_malloc)->Threads(8)->UseRealTime();

void BM_EventAppend_EventBuffer(benchmark::State& state) {
    EventBuffer<NoteEvent> buffer(64);
    NoteEvent note;
    note.key = 60;
    for (auto _ : state) {
        buffer.clear();
        for (int i = 0; i < EVENTS_PER_CHUNK; ++i) {
            note.time = i << 8;
            benchmark::DoNotOptimize(buffer.addEvent(note));
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * EVENTS_PER_CHUNK);
}
BENCHMARK(BM_EventAppend_EventBuffer);

void BM_EventAppend_vector(benchmark::State& state) {
    std::vector<NoteEvent> buffer;
    buffer.reserve(64);
    NoteEvent note;
    note.key = 60;
    for (auto _ : state) {
        buffer.clear();
        for (int i = 0; i < EVENTS_PER_CHUNK; ++i) {
            note.time = i << 8;
            buffer.push_back(note);
        }
        benchmark::DoNotOptimize(buffer.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * EVENTS_PER_CHUNK);
}
BENCHMARK(BM_EventAppend_vector);

} // namespace
