#include "pindra/core/ModelPathType.h"

#include "base/core/ProcessStart.h"

namespace pindra::core {

base::core::String const ModelPathType::NAME QUENDA_AT_PROCESS_START_AFTER(6, 3)("model_path");

base::core::SmartPtr<ModelPathType> const ModelPathType::INSTANCE
    QUENDA_AT_PROCESS_START_AFTER(6, 3)(ModelPathType::getInstance());

ModelPathType* ModelPathType::getInstance() {
    static base::core::SmartPtr<ModelPathType> const instance(new ModelPathType);
    return instance.get();
}

bool ModelPathType::isSubTypeOf(Type const* other) const {
    return other == this;
}

} // namespace pindra::core
