#pragma once

#include "base/core/String.h"
#include "pindra/core/IntegerType.h"

namespace pindra::core {

// The singleton type "int32"; compared by identity.
class Int32Type : public IntegerType {
public:
    static base::core::String const NAME;
    static base::core::SmartPtr<Int32Type> const INSTANCE;
    // Made on the first call, also when that comes before INSTANCE is initialised.
    static Int32Type* getInstance();

    base::core::String asString() const override { return NAME; }
    bool isSameTypeAs(Type const* other) const override { return other == this; }
    // Also a subtype of int64, float, double: the only widenings.
    bool isSubTypeOf(Type const* other) const override;
    bool isConcrete() const override { return true; }

private:
    Int32Type() noexcept = default;
};

} // namespace pindra::core
