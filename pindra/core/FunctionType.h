#pragma once

#include "pindra/core/Type.h"

#include <cstdint>
#include <vector>

namespace pindra::core {

// The type of an operation: parameter types in order and a return type. Contravariant in the
// parameters, covariant in the result.
class FunctionType : public Type {
public:
    // Takes a reference on every type.
    FunctionType(std::vector<base::core::SmartPtr<Type>> const& parameterTypes, Type* returnType);
    ~FunctionType() override;

    // "(" + the parameter type names run together, without a separator + ") => " + the return type name.
    base::core::String asString() const override;
    bool isSubTypeOf(Type const* other) const override;
    bool isConcrete() const override { return true; }
    // As many parameters, each the identical type object, and the same return type.
    bool isSameTypeAs(Type const* other) const override;

    virtual std::vector<base::core::SmartPtr<Type>> const& getParameterTypes() const { return mParameterTypes; }
    virtual uint64_t getParameterTypeCount() const { return mParameterTypes.size(); }
    // Requires index below the count.
    virtual Type* getParameterTypeAt(uint64_t index) const { return mParameterTypes[index].get(); }
    virtual Type* getReturnType() const { return mReturnType.get(); }

private:
    std::vector<base::core::SmartPtr<Type>> const mParameterTypes;
    base::core::SmartPtr<Type> const mReturnType;
};

} // namespace pindra::core
