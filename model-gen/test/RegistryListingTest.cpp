// Each module's registry, read back from the model, against the listing committed next to this file
// (written by `generate.py --registry`; tools/model-gen/check keeps it in step with the schema), so that
// a schema change shows in review as a change of the listing.
#include "model-gen/test/ModelTestSupport.h"
#include "pindra/protocol/test/RegistryListing.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace {

TEST(RegistryListingTest, EveryModuleMatchesItsCommittedListing) {
    pindra::core::Model* model = modeltest::registeredModel();
    char const* const modules[] = {"mavro_core_enums",
                                   "mavro_core",
                                   "mavro_preferences",
                                   "mavro_engine_configuration",
                                   "mavro_common_atoms",
                                   "model_gen_test",
                                   "vorta",
                                   "vorta_cache",
                                   "vorta_test"};
    for (char const* name : modules) {
        SCOPED_TRACE(name);
        pindra::core::ModuleDefinition* module = model->getModuleDefinition(base::core::String(name));
        ASSERT_NE(module, nullptr);
        std::ifstream file(std::string(MODEL_GEN_TEST_DIR "/") + name + ".registry.txt");
        ASSERT_TRUE(file.good());
        std::stringstream expected;
        expected << file.rdbuf();
        EXPECT_EQ(protocoltest::registryListing(module), expected.str());
    }
}

} // namespace
