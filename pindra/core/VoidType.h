#pragma once

#include "base/core/String.h"
#include "pindra/core/Type.h"

namespace pindra::core {

// The singleton type "void"; compared by identity.
class VoidType : public Type {
public:
    static base::core::String const NAME;
    static base::core::SmartPtr<VoidType> const INSTANCE;
    // Made on the first call, also when that comes before INSTANCE is initialised.
    static VoidType* getInstance();

    base::core::String asString() const override { return NAME; }
    bool isSameTypeAs(Type const* other) const override { return other == this; }
    bool isSubTypeOf(Type const* other) const override;
    bool isConcrete() const override { return false; }

private:
    VoidType() noexcept = default;
};

} // namespace pindra::core
