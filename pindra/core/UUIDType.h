#pragma once

#include "base/core/String.h"
#include "pindra/core/Type.h"

namespace pindra::core {

// The singleton type "UUID"; compared by identity.
class UUIDType : public Type {
public:
    static base::core::String const NAME;
    static base::core::SmartPtr<UUIDType> const INSTANCE;
    // Made on the first call, also when that comes before INSTANCE is initialised.
    static UUIDType* getInstance();

    base::core::String asString() const override { return NAME; }
    bool isSameTypeAs(Type const* other) const override { return other == this; }
    bool isSubTypeOf(Type const* other) const override;
    bool isConcrete() const override { return true; }

private:
    UUIDType() noexcept = default;
};

} // namespace pindra::core
