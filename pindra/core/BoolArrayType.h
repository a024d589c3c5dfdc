#pragma once

#include "base/core/String.h"
#include "pindra/core/ArrayType.h"

namespace pindra::core {

// The singleton type "bool[]"; compared by identity.
class BoolArrayType : public ArrayType {
public:
    static base::core::String const NAME;
    static base::core::SmartPtr<BoolArrayType> const INSTANCE;
    // Made on the first call, also when that comes before INSTANCE is initialised.
    static BoolArrayType* getInstance();

    base::core::String asString() const override { return NAME; }
    bool isSameTypeAs(Type const* other) const override { return other == this; }
    bool isSubTypeOf(Type const* other) const override;
    bool isConcrete() const override { return true; }
    Type* getItemType() const override;

private:
    BoolArrayType() noexcept = default;
};

} // namespace pindra::core
