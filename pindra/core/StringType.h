#pragma once

#include "base/core/String.h"
#include "pindra/core/PrimitiveType.h"

namespace pindra::core {

// The singleton type "string"; compared by identity.
class StringType : public PrimitiveType {
public:
    static base::core::String const NAME;
    static base::core::SmartPtr<StringType> const INSTANCE;
    // Made on the first call, also when that comes before INSTANCE is initialised.
    static StringType* getInstance();

    base::core::String asString() const override { return NAME; }
    bool isSameTypeAs(Type const* other) const override { return other == this; }
    bool isSubTypeOf(Type const* other) const override;
    bool isConcrete() const override { return true; }

private:
    StringType() noexcept = default;
};

} // namespace pindra::core
