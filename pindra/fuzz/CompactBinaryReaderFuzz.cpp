// libFuzzer target: arbitrary bytes through the compact-binary reader of the test modules
// ("test_model", "test_model_ext", "test_objects"), under both read filters, with the checks of
// pindra/fuzz/ReadBackCheck.h. A crash, a sanitizer report, any other exception (uncaught, it ends the
// run) or a trap is a finding. Built and run by tools/fuzz.
#include "pindra/fuzz/ReadBackCheck.h"
#include "pindra/core/Model.h"
#include "pindra/test/TestObjectsModule.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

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

} // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size) {
    std::vector<unsigned char> input(data, data + size);
    pindra::fuzz::readAndCheck(testModel(), input, ReadOptions::NON_TRANSIENT_PROPERTIES, WriteOptions::DEFAULT);
    pindra::fuzz::readAndCheck(testModel(), input, ReadOptions::ALL_PROPERTIES, WriteOptions::ALL_PROPERTIES);
    return 0;
}
