#pragma once

#include "base/core/String.h"
#include "pindra/core/ArrayType.h"

namespace pindra::core {

// The singleton type "int64[]"; compared by identity.
class Int64ArrayType : public ArrayType {
public:
    static base::core::String const NAME;
    static base::core::SmartPtr<Int64ArrayType> const INSTANCE;
    // Made on the first call, also when that comes before INSTANCE is initialised.
    static Int64ArrayType* getInstance();

    base::core::String asString() const override { return NAME; }
    bool isSameTypeAs(Type const* other) const override { return other == this; }
    bool isSubTypeOf(Type const* other) const override;
    bool isConcrete() const override { return true; }
    Type* getItemType() const override;

private:
    Int64ArrayType() noexcept = default;
};

} // namespace pindra::core
