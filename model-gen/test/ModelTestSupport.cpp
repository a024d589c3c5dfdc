#include "model-gen/test/ModelTestSupport.h"

#include "model-gen/mavro_common_atoms/MavroCommonAtomsModule.h"
#include "model-gen/mavro_engine_configuration/MavroEngineConfigurationModule.h"
#include "model-gen/model_gen_test/ModelGenTestModule.h"
#include "model-gen/vorta_test/VortaTestModule.h"

#include <gtest/gtest.h>

namespace modeltest {

pindra::core::Model* registeredModel() {
    // Released at exit, which takes the modules and their definitions with it.
    static base::core::SmartPtr<pindra::core::Model> const model = [] {
        base::core::SmartPtr<pindra::core::Model> created(new pindra::core::Model);
        mvr::engine_configuration::MavroEngineConfigurationModule::registerModule(created.get());
        mvr::common_atoms::MavroCommonAtomsModule::registerModule(created.get());
        mvr::model_gen_test::ModelGenTestModule::registerModule(created.get());
        // The DSP language's modules, as the engine's start-up registers them after the others.
        vorta_test::VortaTestModule::registerModule(created.get());
        return created;
    }();
    return model.get();
}

namespace {

// The model is there before the first test, so that a test may name a class (its getInstance) in the
// arguments of a helper, which are evaluated before the helper could register the model; this also holds
// when a test runs alone in its process, as CTest runs them.
class RegisteredModelEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        // A death test's child that re-runs this program for one test starts from an empty model.
        if (GTEST_FLAG_GET(internal_run_death_test).empty())
            registeredModel();
    }
};

[[maybe_unused]] ::testing::Environment* const registeredModelEnvironment =
    ::testing::AddGlobalTestEnvironment(new RegisteredModelEnvironment);

} // namespace

} // namespace modeltest
