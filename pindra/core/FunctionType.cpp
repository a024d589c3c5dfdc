#include "pindra/core/FunctionType.h"

#include "base/core/StringBuilder.h"

namespace pindra::core {

FunctionType::FunctionType(std::vector<base::core::SmartPtr<Type>> const& parameterTypes, Type* returnType)
    : mParameterTypes(parameterTypes), mReturnType(returnType) {}

FunctionType::~FunctionType() = default;

base::core::String FunctionType::asString() const {
    base::core::StringBuilder text("(");
    for (auto const& parameter : mParameterTypes)
        text + parameter.get();
    text + ") => " + mReturnType.get();
    return base::core::String(text);
}

bool FunctionType::isSameTypeAs(Type const* other) const {
    auto const* function = dynamic_cast<FunctionType const*>(other);
    if (!function || function->mParameterTypes.size() != mParameterTypes.size())
        return false;
    for (size_t i = 0; i < mParameterTypes.size(); ++i)
        if (mParameterTypes[i].get() != function->mParameterTypes[i].get())
            return false;
    return mReturnType && mReturnType->isSameTypeAs(function->mReturnType.get());
}

bool FunctionType::isSubTypeOf(Type const* other) const {
    auto const* function = dynamic_cast<FunctionType const*>(other);
    if (!function || function->mParameterTypes.size() != mParameterTypes.size())
        return false;
    for (size_t i = 0; i < mParameterTypes.size(); ++i)
        if (!mParameterTypes[i] || !mParameterTypes[i]->isSuperTypeOf(function->mParameterTypes[i].get()))
            return false;
    return mReturnType && mReturnType->isSubTypeOf(function->mReturnType.get());
}

} // namespace pindra::core
