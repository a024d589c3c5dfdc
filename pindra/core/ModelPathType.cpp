#include "pindra/core/ModelPathType.h"


namespace pindra::core {

base::core::String const ModelPathType::NAME("model_path");

base::core::SmartPtr<ModelPathType> const ModelPathType::INSTANCE(ModelPathType::getInstance());

ModelPathType* ModelPathType::getInstance() {
    static base::core::SmartPtr<ModelPathType> const instance(new ModelPathType);
    return instance.get();
}

bool ModelPathType::isSubTypeOf(Type const* other) const {
    return other == this;
}

} // namespace pindra::core
