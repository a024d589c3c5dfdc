// libFuzzer target: arbitrary bytes through the compact-binary reader of the DSP language's model, as a
// compiler cache entry file that the application wrote reaches the engine. Only objects whose outermost
// class is one of the language's classes are read; the checks are those of pindra/fuzz/ReadBackCheck.h.
// Built and run by tools/fuzz.
#include "model-gen/vorta_test/VortaTestModule.h"
#include "pindra/core/Model.h"
#include "pindra/fuzz/ReadBackCheck.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

using pindra::core::ReadOptions;
using pindra::core::WriteOptions;

// Made once, with "vorta", "vorta_cache" and "vorta_test"; it lives until the process ends.
pindra::core::Model* vortaModel() {
    static pindra::core::Model* const model = [] {
        auto* made = new pindra::core::Model;
        made->incrementRefCount();
        vorta_test::VortaTestModule::registerModule(made);
        return made;
    }();
    return model;
}

// The properties (3365-3368), the cache entry, its port descriptions and panel references (2427, 2428,
// 3393) and the execution test records (2426, 2429, 2430).
constexpr uint32_t VORTA_CLASSES[] = {2426, 2427, 2428, 2429, 2430, 3365, 3366, 3367, 3368, 3393};

bool startsWithAVortaClass(std::vector<unsigned char> const& input) {
    if (input.size() < 4)
        return false;
    uint32_t id = (uint32_t(input[0]) << 24) | (uint32_t(input[1]) << 16) | (uint32_t(input[2]) << 8) | input[3];
    return std::find(std::begin(VORTA_CLASSES), std::end(VORTA_CLASSES), id) != std::end(VORTA_CLASSES);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size) {
    std::vector<unsigned char> input(data, data + size);
    if (!startsWithAVortaClass(input))
        return 0;
    pindra::fuzz::readAndCheck(vortaModel(), input, ReadOptions::NON_TRANSIENT_PROPERTIES, WriteOptions::DEFAULT);
    return 0;
}
