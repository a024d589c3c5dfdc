#pragma once

#include "pindra/core/DefinitionWithType.h"

namespace pindra::core {

class OperationDefinition;

// One parameter of an operation: a name and a type; its position gives its place in an invocation.
// The generated `<Name>Param` answers getType with the type singleton of the parameter.
class ParameterDefinition : public DefinitionWithType {
public:
    explicit ParameterDefinition(base::core::String const& name) : DefinitionWithType(name) {}

    // That of its operation, hence of the operation's class.
    ModuleDefinition* getModuleDefinition() const override;
    virtual OperationDefinition* getOperationDefinition() const { return mOperationDefinition; }

    void setOperationDefinition(OperationDefinition* operation) noexcept { mOperationDefinition = operation; }

private:
    OperationDefinition* mOperationDefinition = nullptr;
};

} // namespace pindra::core
