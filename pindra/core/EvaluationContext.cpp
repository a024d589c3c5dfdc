/*
 * Keeps the names an expression may use and hands expressions to the installed evaluator.
 * EvaluationContext holds variables with their values, and the SemanticContext it creates holds
 * declarations with types. Evaluation is a double dispatch: evaluate passes the evaluator to the
 * expression's accept, which calls the matching visit and returns its result.
 */
#include "pindra/core/EvaluationContext.h"

#include "base/core/Assert.h"
#include "base/core/StringBuilder.h"
#include "pindra/core/ClassDefinition.h"
#include "pindra/core/Expression.h"
#include "pindra/core/ExpressionEvaluationException.h"
#include "pindra/core/ModelObject.h"
#include "pindra/core/ModuleDefinition.h"

namespace pindra::core {

using base::core::String;

SemanticContext::SemanticContext(ClassDefinition* thisClass, ModuleDefinition* module)
    : mThisClass(thisClass), mModule(module) {}

SemanticContext::~SemanticContext() = default;

Model* SemanticContext::getModel() const {
    // The model is reached through the class, so this call needs a context made with a non-null
    // class.
    return mThisClass->getModel();
}

void SemanticContext::addLocalVariableDeclaration(LocalVariableDeclaration* declaration) {
    // A later declaration of the same name replaces the earlier one.
    mDeclarations[declaration->getName()] = declaration;
}

void SemanticContext::addLocalVariableDeclaration(String const& name, Type* type) {
    // The temporary smart pointer holds the new declaration until the call returns; by then the
    // map has it.
    addLocalVariableDeclaration(base::core::SmartPtr<LocalVariableDeclaration>(new LocalVariableDeclaration(name, type)).get());
}

LocalVariableDeclaration* SemanticContext::getLocalVariableDeclaration(String const& name) const {
    auto found = mDeclarations.find(name);
    return found == mDeclarations.end() ? nullptr : found->second.get();
}

EvaluationContext::EvaluationContext(ModelObject* thisObject, ModuleDefinition* module)
    : mModule(module), mThisObject(thisObject),
      mSemanticContext(new SemanticContext(thisObject->getDefinition(), module)) {}

EvaluationContext::~EvaluationContext() = default;

ModelObject* EvaluationContext::getThisObject() const {
    // The cast holds because the const member is set only by the constructor, from a ModelObject
    // pointer.
    return static_cast<ModelObject*>(mThisObject.get());
}

void EvaluationContext::addLocalVariable(LocalVariable* variable) {
    // Stores the variable only; this overload leaves the semantic context as it is.
    mVariables[variable->getName()] = variable;
}

void EvaluationContext::addLocalVariable(String const& name, Type* type, base::core::Object* value) {
    addLocalVariable(base::core::SmartPtr<LocalVariable>(new LocalVariable(name, type, value)).get());
    mSemanticContext->addLocalVariableDeclaration(name, type);
}

LocalVariable* EvaluationContext::getLocalVariable(String const& name) const {
    auto found = mVariables.find(name);
    return found == mVariables.end() ? nullptr : found->second.get();
}

base::core::Object* EvaluationContext::evaluate(Expression* expression) {
    // Without an evaluator there is nothing to dispatch to; the caller learns it as an evaluation error.
    if (!mEvaluator)
        throw ExpressionEvaluationException(expression, String("No evaluator installed"), nullptr);
    try {
        return expression->accept(mEvaluator.get());
    } catch (ExpressionEvaluationException const&) {
        // This handler must stand before the one for the base class, or evaluation failures would
        // become fatal too. The bare throw keeps the exception's own type.
        throw;
    } catch (base::core::Exception const& e) {
        QUENDA_ILLEGAL_STATE(e.getMessage());
    }
}

base::core::Object* EvaluationContext::evaluate(String const&) {
    QUENDA_ASSERT_FAILED("Not implemented");
    return nullptr;
}

} // namespace pindra::core
