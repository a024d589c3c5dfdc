#include "pindra/core/OperationDefinition.h"

#include "pindra/core/FunctionType.h"
#include "pindra/core/Operation.h"
#include "pindra/core/ParameterDefinition.h"

namespace pindra::core {

OperationDefinition::~OperationDefinition() = default;

Type* OperationDefinition::getType() const {
    std::vector<base::core::SmartPtr<Type>> parameterTypes;
    parameterTypes.reserve(mParameterDefinitions.size());
    for (auto const& parameter : mParameterDefinitions)
        parameterTypes.emplace_back(parameter->getType());
    return new FunctionType(parameterTypes, getReturnType());
}

base::core::SmartPtr<Member> OperationDefinition::getMember(ModelObject const* object) const {
    return base::core::SmartPtr<Member>(new Operation(object, this));
}

ParameterDefinition* OperationDefinition::getParameterDefinitionAt(uint64_t index) const {
    return mParameterDefinitions[index].get();
}

void OperationDefinition::addParameterDefinition(ParameterDefinition* parameter) {
    mParameterDefinitions.emplace_back(parameter);
    parameter->setOperationDefinition(this);
}

} // namespace pindra::core
