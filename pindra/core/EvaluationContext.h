#pragma once

#include "base/core/Object.h"
#include "base/core/String.h"
#include "pindra/core/ExpressionVisitor.h"
#include "pindra/core/LocalVariable.h"
#include "pindra/core/SemanticContext.h"

#include <map>

namespace pindra::core {

class Expression;
class ModelObject;
class ModuleDefinition;

// Binds an evaluation to a "this" object, a module and named local variables; the evaluator installed
// with setEvaluator does the work. One thread.
class EvaluationContext : public base::core::Object {
public:
    // thisObject must not be null; the semantic context gets its class and the module.
    EvaluationContext(ModelObject* thisObject, ModuleDefinition* module);
    ~EvaluationContext() override;

    virtual SemanticContext* getSemanticContext() const { return mSemanticContext.get(); }
    virtual ModuleDefinition* getCurrentModuleDefinition() const { return mModule; }
    virtual ModelObject* getThisObject() const;
    // Replaces a variable of the same name.
    virtual void addLocalVariable(LocalVariable* variable);
    // Also declares it in the semantic context.
    virtual void addLocalVariable(base::core::String const& name, Type* type, base::core::Object* value);
    // Null for an unknown name.
    virtual LocalVariable* getLocalVariable(base::core::String const& name) const;
    // The evaluator's value for the expression. ExpressionEvaluationException passes; any other exception
    // is a fatal state. Without an evaluator, throws ExpressionEvaluationException.
    virtual base::core::Object* evaluate(Expression* expression);
    // There is no parser of expression text: the "Not implemented" assertion, then null.
    virtual base::core::Object* evaluate(base::core::String const& text);

    void setEvaluator(ExpressionVisitor* evaluator) { mEvaluator = evaluator; }

private:
    ModuleDefinition* const mModule;
    base::core::SmartPtr<base::core::Object> const mThisObject;
    std::map<base::core::String, base::core::SmartPtr<LocalVariable>> mVariables;
    base::core::SmartPtr<ExpressionVisitor> mEvaluator;
    base::core::SmartPtr<SemanticContext> mSemanticContext;
};

} // namespace pindra::core
