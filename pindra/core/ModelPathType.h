#pragma once

#include "base/core/String.h"
#include "pindra/core/Type.h"

namespace pindra::core {

// The singleton type "model_path"; compared by identity.
class ModelPathType : public Type {
public:
    static base::core::String const NAME;
    static base::core::SmartPtr<ModelPathType> const INSTANCE;
    // Made on the first call, also when that comes before INSTANCE is initialised.
    static ModelPathType* getInstance();

    base::core::String asString() const override { return NAME; }
    bool isSameTypeAs(Type const* other) const override { return other == this; }
    bool isSubTypeOf(Type const* other) const override;
    bool isConcrete() const override { return true; }

private:
    ModelPathType() noexcept = default;
};

} // namespace pindra::core
