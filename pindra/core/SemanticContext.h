#pragma once

#include "base/core/Object.h"
#include "base/core/String.h"
#include "pindra/core/LocalVariable.h"

#include <map>

namespace pindra::core {

class ClassDefinition;
class Model;
class ModuleDefinition;

// The compile-time facts of an evaluation: the class of "this", the module and the declared locals.
// One thread.
class SemanticContext : public base::core::Object {
public:
    // Takes a reference on each.
    SemanticContext(ClassDefinition* thisClass, ModuleDefinition* module);
    ~SemanticContext() override;

    virtual ClassDefinition* getThisClassDefinition() const { return mThisClass.get(); }
    virtual ModuleDefinition* getCurrentModuleDefinition() const { return mModule.get(); }
    // That of the class of "this", which must be set.
    virtual Model* getModel() const;
    // Replaces a declaration of the same name.
    virtual void addLocalVariableDeclaration(LocalVariableDeclaration* declaration);
    virtual void addLocalVariableDeclaration(base::core::String const& name, Type* type);
    // Null for an unknown name.
    virtual LocalVariableDeclaration* getLocalVariableDeclaration(base::core::String const& name) const;

private:
    base::core::SmartPtr<ClassDefinition> const mThisClass;
    base::core::SmartPtr<ModuleDefinition> const mModule;
    std::map<base::core::String, base::core::SmartPtr<LocalVariableDeclaration>> mDeclarations;
};

} // namespace pindra::core
