// libFuzzer target: arbitrary bytes through the compact-binary reader of the document model, as the
// application's data reaches it. Only objects whose outermost class is one of the classes the engine
// mirrors without behaviour (editing state, slicing, undo snapshots, time values) are read; their
// members may hold objects of any class. Bad input must end in a pindra::io::SerializationException;
// whatever reads must write, read back and write the same bytes again, and clone to the same bytes.
// Built and run by tools/fuzz.
#include "model-gen/mavro_common_atoms/MavroCommonAtomsModule.h"
#include "model-gen/mavro_engine_configuration/MavroEngineConfigurationModule.h"
#include "pindra/core/ClassDefinition.h"
#include "pindra/core/Model.h"
#include "pindra/core/ModelObject.h"
#include "pindra/core/ReadOptions.h"
#include "pindra/core/WriteOptions.h"
#include "pindra/io/SerializationException.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

using base::core::SmartPtr;
using pindra::core::ModelObject;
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

void require(bool condition) {
    if (!condition)
        __builtin_trap();
}

std::vector<unsigned char> bytesOf(ModelObject const* object, WriteOptions* options) {
    std::vector<unsigned char> bytes;
    object->asByteArray(bytes, options);
    return bytes;
}

void readAndCheck(std::vector<unsigned char> const& input, ReadOptions* readOptions, WriteOptions* writeOptions) {
    pindra::core::Model* model = documentModel();
    SmartPtr<ModelObject> object;
    try {
        object = model->readObject(input, readOptions);
    } catch (pindra::io::SerializationException const&) {
        return;
    }
    std::vector<unsigned char> written = bytesOf(object.get(), writeOptions);
    SmartPtr<ModelObject> again = model->readObject(written, readOptions);
    require(bytesOf(again.get(), writeOptions) == written);
    SmartPtr<ModelObject> copy = object->clone();
    require(bytesOf(copy.get(), WriteOptions::DEFAULT) == bytesOf(object.get(), WriteOptions::DEFAULT));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size) {
    std::vector<unsigned char> input(data, data + size);
    if (!startsWithAMirroredClass(input))
        return 0;
    readAndCheck(input, ReadOptions::NON_TRANSIENT_PROPERTIES, WriteOptions::DEFAULT);
    return 0;
}
