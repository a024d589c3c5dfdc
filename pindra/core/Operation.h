#pragma once

#include "pindra/core/Member.h"
#include "pindra/core/OperationDefinition.h"

#include <vector>

namespace pindra::core {

class CallExpression;

// The member value of one operation of one object, through which the operation is invoked.
class Operation : public Member {
public:
    Operation(ModelObject const* object, OperationDefinition const* definition)
        : Member(object), mDefinition(const_cast<OperationDefinition*>(definition)) {}

    OperationDefinition* getDefinition() const override { return mDefinition.get(); }
    // A new FunctionType, for the caller's smart pointer.
    virtual Type* getType() const { return mDefinition->getType(); }
    virtual base::core::SmartPtr<base::core::Object> invoke(
        std::vector<base::core::SmartPtr<base::core::Object>> const& arguments) const {
        return mDefinition->invoke(getParent(), arguments);
    }
    // The call expression that asked for the invocation is not needed.
    virtual base::core::SmartPtr<base::core::Object> invoke(
        std::vector<base::core::SmartPtr<base::core::Object>> const& arguments, CallExpression*) const {
        return invoke(arguments);
    }

private:
    base::core::SmartPtr<OperationDefinition> const mDefinition;
};

} // namespace pindra::core
