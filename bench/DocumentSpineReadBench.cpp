// Setting up and reading the engine's model of a large patch: a group module of 50,000 atoms, each with
// its component settings holding two inport connections (the first fed by the atom before it), with
// every property as the application sends them. The set-up builds the tree through the framework
// (allocation, defaults, the insertion and change hooks); the read takes it from its compact-binary
// bytes. Baseline: msgpack-c's C library (Debian libmsgpack-dev) unpacking the same records, a map per
// object keyed by small integers, into a new zone per unpack and into one kept zone. Not run by CI.
#include "bench/DocumentBenchSupport.h"
#include "bench/MsgpackBenchSupport.h"
#include "model-gen/mavro_core/ChannelCount.h"
#include "model-gen/mavro_core/ComponentSettingsClass.h"
#include "model-gen/mavro_core/GroupModuleClass.h"
#include "model-gen/mavro_core/InportConnectionBase.h"
#include "model-gen/mavro_core/InportConnectionClass.h"
#include "model-gen/mavro_core/Oversampling.h"
#include "model-gen/mavro_core/SumAtomBase.h"
#include "model-gen/mavro_core/SumAtomClass.h"
#include "pindra/core/ReadOptions.h"
#include "pindra/core/WriteOptions.h"
#include "src/main/model-cpp/component/ComponentSettings.h"
#include "src/main/model-cpp/component/GroupModule.h"

#include <benchmark/benchmark.h>
#include <msgpack.h>

#include <cstdint>
#include <vector>

namespace {

constexpr int COMPONENTS = 50000;
constexpr int CONNECTIONS = 2;
// The module, and per component the atom, its settings and its connections.
constexpr int64_t OBJECTS = 1 + int64_t(COMPONENTS) * (2 + CONNECTIONS);

using base::core::SmartPtr;
using documentbench::model;
using documentbench::withDefaults;

// The patch, made as the framework makes objects and the application's changes fill them.
SmartPtr<pindra::core::ModelObject> patch() {
    model();
    int32_t id = 1;
    auto module = withDefaults(mvr::core::GroupModuleClass::getInstance(), id++);
    auto* group = static_cast<mvr::core::GroupModule*>(module.get());
    mvr::core::SumAtomBase* previous = nullptr;
    for (int i = 0; i < COMPONENTS; ++i) {
        auto atom = withDefaults(mvr::core::SumAtomClass::getInstance(), id++);
        auto* sum = static_cast<mvr::core::SumAtomBase*>(atom.get());
        sum->doSetOversampling(i % 4 == 0 ? mvr::core::Oversampling::OS2X : mvr::core::Oversampling::OS1X);
        sum->doSetChannelCount(i % 2 == 0 ? mvr::core::ChannelCount::STEREO : mvr::core::ChannelCount::MONO);
        auto made = withDefaults(mvr::core::ComponentSettingsClass::getInstance(), id++);
        auto* settings = static_cast<mvr::core::ComponentSettings*>(made.get());
        settings->doSetIsEffectivelyPolyphonic(i % 3 == 0);
        for (int c = 0; c < CONNECTIONS; ++c) {
            auto object = withDefaults(mvr::core::InportConnectionClass::getInstance(), id++);
            auto* connection = static_cast<mvr::core::InportConnectionBase*>(object.get());
            if (c == 0 && previous != nullptr)
                connection->doSetProcessableSourceComponent(previous);
            connection->doSetEngineOutportIndex(c == 0 ? 0 : -1);
            connection->doSetHighQuality(c == 0);
            connection->doSetUnconnectedValue(0.25 * c);
            settings->doAddInportConnection(connection, uint64_t(c));
        }
        sum->doSetSettings(settings);
        group->doAddChildComponent(sum, uint64_t(i));
        previous = sum;
    }
    return module;
}

std::vector<unsigned char> patchBytes() {
    auto source = patch();
    std::vector<unsigned char> bytes;
    source->asByteArray(bytes, pindra::core::WriteOptions::ALL_PROPERTIES);
    return bytes;
}

void BM_SpineSetUp(benchmark::State& state) {
    for (auto _ : state) {
        auto built = patch();
        benchmark::DoNotOptimize(built.get());
    }
    state.SetItemsProcessed(state.iterations() * OBJECTS);
}
BENCHMARK(BM_SpineSetUp)->Unit(benchmark::kMillisecond);

// Each iteration makes the model objects and destroys them again.
void BM_SpineReadCompactBinary(benchmark::State& state) {
    std::vector<unsigned char> const bytes = patchBytes();
    for (auto _ : state) {
        auto read = model()->readObject(bytes, pindra::core::ReadOptions::ALL_PROPERTIES);
        if (read.get() == nullptr) {
            state.SkipWithError("read failed");
            break;
        }
        benchmark::DoNotOptimize(read.get());
    }
    state.SetItemsProcessed(state.iterations() * OBJECTS);
    state.SetBytesProcessed(state.iterations() * int64_t(bytes.size()));
    state.counters["bytes"] = double(bytes.size());
}
BENCHMARK(BM_SpineReadCompactBinary)->Unit(benchmark::kMillisecond);

// The same records for msgpack-c: per object a map keyed by small integers with the members in the same
// value kinds (class id, object id, lists as arrays, the source as the earlier atom's index or nil).
std::vector<char> packedPatch() {
    msgpack_sbuffer buffer;
    msgpack_sbuffer_init(&buffer);
    msgpack_packer packer;
    msgpack_packer_init(&packer, &buffer, msgpack_sbuffer_write);
    auto key = [&](int k) { msgpack_pack_int(&packer, k); };
    auto emptyList = [&](int k) {
        key(k);
        msgpack_pack_array(&packer, 0);
    };
    int32_t id = 1;
    // The group module: class, id, in and out ports, settings, children, proxy ports, FFT order.
    msgpack_pack_map(&packer, 9);
    key(0);
    msgpack_pack_uint32(&packer, 1677);
    key(1);
    msgpack_pack_int32(&packer, id++);
    emptyList(2);
    emptyList(3);
    key(4);
    msgpack_pack_nil(&packer);
    key(5);
    msgpack_pack_array(&packer, COMPONENTS);
    for (int i = 0; i < COMPONENTS; ++i) {
        // The atom: class, id, in and out ports, settings, channel count, oversampling.
        msgpack_pack_map(&packer, 7);
        key(0);
        msgpack_pack_uint32(&packer, 305);
        key(1);
        msgpack_pack_int32(&packer, id++);
        emptyList(2);
        emptyList(3);
        key(4);
        // The settings: class, id, connections, the two flags.
        msgpack_pack_map(&packer, 5);
        key(0);
        msgpack_pack_uint32(&packer, 236);
        key(1);
        msgpack_pack_int32(&packer, id++);
        key(2);
        msgpack_pack_array(&packer, CONNECTIONS);
        for (int c = 0; c < CONNECTIONS; ++c) {
            // The connection: class, id, source, outport index, high quality, unconnected value.
            msgpack_pack_map(&packer, 6);
            key(0);
            msgpack_pack_uint32(&packer, 105);
            key(1);
            msgpack_pack_int32(&packer, id++);
            key(2);
            if (c == 0 && i > 0)
                msgpack_pack_int32(&packer, i - 1);
            else
                msgpack_pack_nil(&packer);
            key(3);
            msgpack_pack_int32(&packer, c == 0 ? 0 : -1);
            key(4);
            if (c == 0)
                msgpack_pack_true(&packer);
            else
                msgpack_pack_false(&packer);
            key(5);
            msgpack_pack_double(&packer, 0.25 * c);
        }
        key(3);
        msgpack_pack_true(&packer);
        key(4);
        if (i % 3 == 0)
            msgpack_pack_true(&packer);
        else
            msgpack_pack_false(&packer);
        key(5);
        msgpack_pack_int32(&packer, i % 2 == 0 ? 3 : 2);
        key(6);
        msgpack_pack_int32(&packer, i % 4 == 0 ? 1 : 0);
    }
    emptyList(6);
    emptyList(7);
    key(8);
    msgpack_pack_int32(&packer, 0);
    std::vector<char> bytes(buffer.data, buffer.data + buffer.size);
    msgpack_sbuffer_destroy(&buffer);
    return bytes;
}

// As a caller unpacks one message: msgpack_unpack_next into a new zone, freed afterwards.
void BM_SpineMsgpackUnpack(benchmark::State& state) {
    msgpackbench::unpackIntoNewZones(state, packedPatch(), OBJECTS);
}
BENCHMARK(BM_SpineMsgpackUnpack)->Unit(benchmark::kMillisecond);

// msgpack-c's best case: one zone large enough for the whole patch, cleared between unpacks.
void BM_SpineMsgpackUnpackKeptZone(benchmark::State& state) {
    msgpackbench::unpackIntoKeptZone(state, packedPatch(), OBJECTS, 64 << 20);
}
BENCHMARK(BM_SpineMsgpackUnpackKeptZone)->Unit(benchmark::kMillisecond);

} // namespace
