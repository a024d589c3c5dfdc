// The msgpack-c baselines of the decoding benchmarks: the packed bytes unpacked as a caller unpacks one
// message, and in msgpack-c's best case. Items are the objects the bytes describe.
#pragma once

#include <benchmark/benchmark.h>
#include <msgpack.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace msgpackbench {

inline void report(benchmark::State& state, std::vector<char> const& bytes, int64_t objects) {
    state.SetItemsProcessed(state.iterations() * objects);
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes.size()));
    state.counters["bytes"] = static_cast<double>(bytes.size());
}

// msgpack_unpack_next into a new zone, freed afterwards.
inline void unpackIntoNewZones(benchmark::State& state, std::vector<char> const& bytes, int64_t objects) {
    for (auto _ : state) {
        msgpack_unpacked result;
        msgpack_unpacked_init(&result);
        size_t offset = 0;
        if (msgpack_unpack_next(&result, bytes.data(), bytes.size(), &offset) != MSGPACK_UNPACK_SUCCESS) {
            state.SkipWithError("msgpack_unpack_next failed");
            break;
        }
        benchmark::DoNotOptimize(result.data.via.map.size);
        msgpack_unpacked_destroy(&result);
    }
    report(state, bytes, objects);
}

// One zone whose first chunk (zoneBytes) holds everything, cleared between unpacks, so that its memory
// stays mapped (a new zone per unpack spends much of its time in the kernel's page faults).
inline void unpackIntoKeptZone(benchmark::State& state, std::vector<char> const& bytes, int64_t objects,
                               size_t zoneBytes) {
    msgpack_zone zone;
    msgpack_zone_init(&zone, zoneBytes);
    for (auto _ : state) {
        msgpack_object object;
        size_t offset = 0;
        if (msgpack_unpack(bytes.data(), bytes.size(), &offset, &zone, &object) != MSGPACK_UNPACK_SUCCESS) {
            state.SkipWithError("msgpack_unpack failed");
            break;
        }
        benchmark::DoNotOptimize(object.via.map.size);
        msgpack_zone_clear(&zone);
    }
    msgpack_zone_destroy(&zone);
    report(state, bytes, objects);
}

} // namespace msgpackbench
