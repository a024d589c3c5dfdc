#pragma once

#include "base/core/String.h"
#include "pindra/core/RealType.h"

namespace pindra::core {

// The singleton type "double"; compared by identity.
class DoubleType : public RealType {
public:
    static base::core::String const NAME;
    static base::core::SmartPtr<DoubleType> const INSTANCE;
    // Made on the first call, also when that comes before INSTANCE is initialised.
    static DoubleType* getInstance();

    base::core::String asString() const override { return NAME; }
    bool isSameTypeAs(Type const* other) const override { return other == this; }
    bool isSubTypeOf(Type const* other) const override;
    bool isConcrete() const override { return true; }

private:
    DoubleType() noexcept = default;
};

} // namespace pindra::core
