// libFuzzer target: arbitrary bytes through the compact-binary reader of the test modules
// ("test_model", "test_model_ext", "test_objects"), under both read filters. Bad input must end in a
// pindra::io::SerializationException and nothing else; whatever reads must write, read back, write the
// same bytes again, clone to the same bytes (but for the transient properties) and pass the invariant check. A crash, a sanitizer report,
// any other exception (uncaught, it ends the run) or a trap below is a finding. Built and run by
// tools/fuzz-pindra.
#include "pindra/core/ClassDefinition.h"
#include "pindra/core/Model.h"
#include "pindra/core/ModelObject.h"
#include "pindra/core/ReadOptions.h"
#include "pindra/core/WriteOptions.h"
#include "pindra/io/SerializationException.h"
#include "pindra/test/TestObjectsModule.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

using base::core::SmartPtr;
using pindra::core::ModelObject;
using pindra::core::ReadOptions;
using pindra::core::WriteOptions;

// Made once; it lives until the process ends.
pindra::core::Model* testModel() {
    static pindra::core::Model* const model = [] {
        auto* made = new pindra::core::Model;
        made->incrementRefCount();
        testmodel::TestModelExtensionModule::registerModule(made);
        testmodel::TestObjectsModule::registerModule(made);
        return made;
    }();
    return model;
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
    pindra::core::Model* model = testModel();
    SmartPtr<ModelObject> object;
    try {
        object = model->readObject(input, readOptions);
    } catch (pindra::io::SerializationException const&) {
        return;
    }
    std::vector<unsigned char> written = bytesOf(object.get(), writeOptions);
    SmartPtr<ModelObject> again = model->readObject(written, readOptions);
    require(bytesOf(again.get(), writeOptions) == written);
    // A clone gives transient properties their defaults, so it matches in what is not transient.
    SmartPtr<ModelObject> copy = object->clone();
    require(copy->getParent() == nullptr);
    require(bytesOf(copy.get(), WriteOptions::DEFAULT) == bytesOf(object.get(), WriteOptions::DEFAULT));
    pindra::core::ClassDefinition::checkInvariants(object.get());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size) {
    std::vector<unsigned char> input(data, data + size);
    readAndCheck(input, ReadOptions::NON_TRANSIENT_PROPERTIES, WriteOptions::DEFAULT);
    readAndCheck(input, ReadOptions::ALL_PROPERTIES, WriteOptions::ALL_PROPERTIES);
    return 0;
}
