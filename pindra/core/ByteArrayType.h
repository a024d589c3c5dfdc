#pragma once

#include "base/core/String.h"
#include "pindra/core/ArrayType.h"

namespace pindra::core {

// The singleton type "byte[]"; compared by identity.
class ByteArrayType : public ArrayType {
public:
    static base::core::String const NAME;
    static base::core::SmartPtr<ByteArrayType> const INSTANCE;
    // Made on the first call, also when that comes before INSTANCE is initialised.
    static ByteArrayType* getInstance();

    base::core::String asString() const override { return NAME; }
    bool isSameTypeAs(Type const* other) const override { return other == this; }
    bool isSubTypeOf(Type const* other) const override;
    bool isConcrete() const override { return true; }
    Type* getItemType() const override;

private:
    ByteArrayType() noexcept = default;
};

} // namespace pindra::core
