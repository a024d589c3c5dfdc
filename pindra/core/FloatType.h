#pragma once

#include "base/core/String.h"
#include "pindra/core/RealType.h"

namespace pindra::core {

// The singleton type "float"; compared by identity.
class FloatType : public RealType {
public:
    static base::core::String const NAME;
    static base::core::SmartPtr<FloatType> const INSTANCE;
    // Made on the first call, also when that comes before INSTANCE is initialised.
    static FloatType* getInstance();

    base::core::String asString() const override { return NAME; }
    bool isSameTypeAs(Type const* other) const override { return other == this; }
    // Also a subtype of double: the only widenings.
    bool isSubTypeOf(Type const* other) const override;
    bool isConcrete() const override { return true; }

private:
    FloatType() noexcept = default;
};

} // namespace pindra::core
