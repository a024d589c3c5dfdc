#include "model-gen/test/ModelTestSupport.h"

#include "model-gen/mavro_common_atoms/MavroCommonAtomsModule.h"
#include "model-gen/mavro_engine_configuration/MavroEngineConfigurationModule.h"
#include "model-gen/model_gen_test/ModelGenTestModule.h"

namespace modeltest {

pindra::core::Model* registeredModel() {
    // Released at exit, which takes the modules and their definitions with it.
    static base::core::SmartPtr<pindra::core::Model> const model = [] {
        base::core::SmartPtr<pindra::core::Model> created(new pindra::core::Model);
        mvr::engine_configuration::MavroEngineConfigurationModule::registerModule(created.get());
        mvr::common_atoms::MavroCommonAtomsModule::registerModule(created.get());
        mvr::model_gen_test::ModelGenTestModule::registerModule(created.get());
        return created;
    }();
    return model.get();
}

} // namespace modeltest
