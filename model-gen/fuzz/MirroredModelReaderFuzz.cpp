// libFuzzer target: arbitrary bytes through the compact-binary reader of the document model, as the
// application's data reaches it. Only objects whose outermost class is one of the classes the engine
// mirrors without behaviour (editing state, slicing, undo snapshots, time values) are read; their
// members may hold objects of any class; the checks are those of pindra/fuzz/ReadBackCheck.h.
// Built and run by tools/fuzz.
#include "model-gen/mavro_common_atoms/MavroCommonAtomsModule.h"
#include "model-gen/mavro_engine_configuration/MavroEngineConfigurationModule.h"
#include "pindra/fuzz/ReadBackCheck.h"
#include "pindra/core/Model.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

using pindra::core::ReadOptions;
using pindra::core::WriteOptions;

// Made once; it lives until the process ends.
pindra::core::Model* documentModel() {
    static pindra::core::Model* const model = [] {
        auto* made = new pindra::core::Model;
        made->incrementRefCount();
        mvr::engine_configuration::MavroEngineConfigurationModule::registerModule(made);
        mvr::common_atoms::MavroCommonAtomsModule::registerModule(made);
        return made;
    }();
    return model;
}

// The mirrored classes: slicing (1195, 900, 3539, 3541), undo snapshots (3504-3506, 3508), editor layers
// and automation follow settings (894, 780), time (24) and time range (148).
constexpr uint32_t MIRRORED_CLASSES[] = {24, 148, 780, 894, 900, 1195, 3504, 3505, 3506, 3508, 3539, 3541};

bool startsWithAMirroredClass(std::vector<unsigned char> const& input) {
    if (input.size() < 4)
        return false;
    uint32_t id = (uint32_t(input[0]) << 24) | (uint32_t(input[1]) << 16) | (uint32_t(input[2]) << 8) | input[3];
    return std::find(std::begin(MIRRORED_CLASSES), std::end(MIRRORED_CLASSES), id) != std::end(MIRRORED_CLASSES);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size) {
    std::vector<unsigned char> input(data, data + size);
    if (!startsWithAMirroredClass(input))
        return 0;
    pindra::fuzz::readAndCheck(documentModel(), input, ReadOptions::NON_TRANSIENT_PROPERTIES, WriteOptions::DEFAULT);
    return 0;
}
