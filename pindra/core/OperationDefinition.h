#pragma once

#include "pindra/core/MemberDefinition.h"
#include "pindra/core/ParameterDefinition.h"

#include <cstdint>
#include <vector>

namespace pindra::core {

// A named, numbered method of a model class that another party invokes on an object with boxed
// arguments. A member of its class but not a property: never written, read or cloned. The generated
// `<Name>OperationDefinition` adds its parameters in its constructor and supplies getDeclaringClass,
// isAbstract, getReturnType and invoke (unbox the arguments by position, call the object's method).
class OperationDefinition : public MemberDefinition {
public:
    OperationDefinition(base::core::String const& name, int32_t id) : MemberDefinition(name, id) {}
    ~OperationDefinition() override;

    // A new FunctionType of the parameter types in order and the return type, with count 0.
    Type* getType() const override;
    // A new Operation holder for the object and this definition.
    base::core::SmartPtr<Member> getMember(ModelObject const* object) const override;
    virtual std::vector<base::core::SmartPtr<ParameterDefinition>> const& getParameterDefinitions() const {
        return mParameterDefinitions;
    }
    virtual uint64_t getParameterDefinitionCount() const { return mParameterDefinitions.size(); }
    // No bounds test: the caller keeps the index below the count.
    virtual ParameterDefinition* getParameterDefinitionAt(uint64_t index) const;
    virtual bool isAbstract() const = 0;
    virtual Type* getReturnType() const = 0;
    // Runs the operation on the target with boxed arguments in parameter order; null without a result.
    virtual base::core::SmartPtr<base::core::Object> invoke(
        ModelObject* target, std::vector<base::core::SmartPtr<base::core::Object>> const& arguments) const = 0;
    // Whether the model protocol may replace a queued invocation's arguments by newer ones.
    virtual bool canBeReduced() const { return false; }
    // Takes a reference and makes this operation the parameter's owner.
    virtual void addParameterDefinition(ParameterDefinition* parameter);

    // Read by the model protocol's reduction of queued invocations; null unless set.
    OperationDefinition* getStopReducingOperationDefinition() const noexcept { return mStopReducingOperationDefinition; }
    void setStopReducingOperationDefinition(OperationDefinition* operation) noexcept {
        mStopReducingOperationDefinition = operation;
    }

private:
    std::vector<base::core::SmartPtr<ParameterDefinition>> mParameterDefinitions;
    OperationDefinition* mStopReducingOperationDefinition = nullptr;
};

} // namespace pindra::core
