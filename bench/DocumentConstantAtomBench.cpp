// The atoms' member changes and reads: a forwarded change (the generated hook stores and sends the member
// message; without a node the record goes straight back to the pool) against a stored-only one, and the read
// of 5,000 constant atoms from their compact-binary bytes with every property. Baseline of the read: a plain
// C++ decoder of the same bytes into structs, which knows the one layout and checks nothing but the class
// id. Not run by CI.
#include "bench/DocumentBenchSupport.h"
#include "model-gen/mavro_common_atoms/BipolarToggleableDecimalValueAtomClass.h"
#include "model-gen/mavro_common_atoms/ConstantAtomClass.h"
#include "model-gen/mavro_common_atoms/ConstantValueAtomClass.h"
#include "model-gen/mavro_common_atoms/VibratoDelaytimeModulationAtomClass.h"
#include "pindra/core/ReadOptions.h"
#include "pindra/core/WriteOptions.h"
#include "src/main/model-cpp/atoms/constants/ConstantValueAtom.h"
#include "src/main/model-cpp/atoms/notes/VibratoDelaytimeModulationAtom.h"
#include "src/main/model-cpp/atoms/values/BipolarToggleableDecimalValueAtom.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

using documentbench::model;
using documentbench::withDefaults;

constexpr int ATOMS = 5000;

void BM_ForwardedChange(benchmark::State& state) {
    model();
    auto object = withDefaults(mvr::common_atoms::VibratoDelaytimeModulationAtomClass::getInstance(), 1);
    auto* atom = static_cast<mvr::common_atoms::VibratoDelaytimeModulationAtom*>(object.get());
    double value = 0.01;
    for (auto _ : state) {
        value = value == 0.01 ? 0.02 : 0.01;
        atom->doSetTimeRangeInSeconds(value);
    }
    benchmark::DoNotOptimize(atom->getTimeRangeInSeconds());
}
BENCHMARK(BM_ForwardedChange);

void BM_StoredOnlyChange(benchmark::State& state) {
    model();
    auto object = withDefaults(mvr::common_atoms::BipolarToggleableDecimalValueAtomClass::getInstance(), 1);
    auto* atom = static_cast<mvr::common_atoms::BipolarToggleableDecimalValueAtom*>(object.get());
    bool value = false;
    for (auto _ : state) {
        value = !value;
        atom->doSetBipolar(value);
    }
    benchmark::DoNotOptimize(atom->getBipolar());
}
BENCHMARK(BM_StoredOnlyChange);

std::vector<std::vector<unsigned char>> constantAtomBytes() {
    model();
    std::vector<std::vector<unsigned char>> all;
    auto* member = mvr::common_atoms::ConstantAtomClass::getInstance()->getConstantValueAttributeDefinition();
    for (int i = 0; i < ATOMS; ++i) {
        auto atom = withDefaults(mvr::common_atoms::ConstantValueAtomClass::getInstance(), i + 1);
        member->initValue(atom.get(), double(i % 2000) - 1000.0);
        std::vector<unsigned char> bytes;
        atom->asByteArray(bytes, pindra::core::WriteOptions::ALL_PROPERTIES);
        all.push_back(std::move(bytes));
    }
    return all;
}

void BM_ConstantAtomsRead(benchmark::State& state) {
    auto const all = constantAtomBytes();
    for (auto _ : state) {
        for (auto const& bytes : all) {
            auto read = model()->readObject(bytes, pindra::core::ReadOptions::ALL_PROPERTIES);
            benchmark::DoNotOptimize(read.get());
        }
    }
    state.SetItemsProcessed(state.iterations() * ATOMS);
}
BENCHMARK(BM_ConstantAtomsRead)->Unit(benchmark::kMicrosecond);

// The same bytes: class id, object id, the two port lists' and the settings' words, channel count,
// oversampling (each a big-endian int32), then the constant as a big-endian double.
struct PlainConstantAtom {
    int32_t id;
    int32_t inPorts, outPorts, settings;
    int32_t channelCount, oversampling;
    double constantValue;
};

int32_t bigEndian32(unsigned char const* p) {
    return int32_t(uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]));
}

bool decodePlain(std::vector<unsigned char> const& bytes, PlainConstantAtom& out) {
    if (bytes.size() < 36 || bigEndian32(bytes.data()) != 314)
        return false;
    unsigned char const* p = bytes.data() + 4;
    out.id = bigEndian32(p);
    out.inPorts = bigEndian32(p + 4);
    out.outPorts = bigEndian32(p + 8);
    out.settings = bigEndian32(p + 12);
    out.channelCount = bigEndian32(p + 16);
    out.oversampling = bigEndian32(p + 20);
    uint64_t bits = uint64_t(uint32_t(bigEndian32(p + 24))) << 32 | uint32_t(bigEndian32(p + 28));
    std::memcpy(&out.constantValue, &bits, sizeof bits);
    return true;
}

void BM_ConstantAtomsPlainDecoder(benchmark::State& state) {
    auto const all = constantAtomBytes();
    std::vector<PlainConstantAtom> atoms(all.size());
    for (auto _ : state) {
        for (size_t i = 0; i < all.size(); ++i)
            if (!decodePlain(all[i], atoms[i]))
                state.SkipWithError("unexpected layout");
        benchmark::DoNotOptimize(atoms.data());
    }
    state.SetItemsProcessed(state.iterations() * ATOMS);
}
BENCHMARK(BM_ConstantAtomsPlainDecoder)->Unit(benchmark::kMicrosecond);

} // namespace
