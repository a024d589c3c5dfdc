// One schema module: its class and enumeration definitions, indexed by plain name and by id, and
// the modules it depends on.
//
// A generated module is a singleton with a static registerModule(model) that (1) returns when the
// module exists already, (2) registers its dependencies first, (3) constructs the module, which makes
// and registers every enumeration and class singleton, (4) hands it to Model::registerModule, and
// (5) runs its init: addDependency for each dependency, then initParentClass, addMembers and
// addInvariants, each phase over all classes before the next. Built on the main thread at start-up;
// read-only and lock-free afterwards.
#pragma once

#include "pindra/core/Definition.h"

#include <cstdint>
#include <map>
#include <vector>

namespace pindra::core {

class ClassDefinition;
class EnumDefinition;

class ModuleDefinition : public Definition {
public:
    explicit ModuleDefinition(base::core::String const& name);
    ~ModuleDefinition() override;

    // The module itself.
    ModuleDefinition* getModuleDefinition() const override { return const_cast<ModuleDefinition*>(this); }
    // The model the module was registered in; null before.
    Model* getModel() const override { return mModel; }
    virtual std::vector<base::core::SmartPtr<ModuleDefinition>> const& getDependencies() const {
        return mDependencies;
    }
    // Takes a reference; no check for duplicates or cycles.
    virtual void addDependency(ModuleDefinition* module);
    // By plain name or by id; null when absent.
    virtual ClassDefinition* getClassDefinition(base::core::String const& name) const;
    virtual ClassDefinition* getClassDefinition(int32_t id) const;
    // The number of distinct names.
    virtual uint64_t getClassDefinitionCount() const { return mClassesByName.size(); }
    virtual std::vector<base::core::SmartPtr<ClassDefinition>> const& getClassDefinitions() const {
        return mClassDefinitions;
    }
    virtual std::vector<base::core::SmartPtr<EnumDefinition>> const& getEnumDefinitions() const {
        return mEnumDefinitions;
    }
    virtual EnumDefinition* getEnumDefinition(base::core::String const& name) const;
    virtual EnumDefinition* getEnumDefinition(int32_t id) const;
    virtual uint64_t getEnumDefinitionCount() const { return mEnumsByName.size(); }
    // The class of that name, else the enumeration of that name, else null.
    virtual Definition* getDefinition(base::core::String const& name) const;
    // The definition the name stands for as seen from this module (ModelUtilities::getAvailableDefinition).
    virtual Definition* getAvailableDefinition(base::core::String const& name) const;
    // An entry of the same name or id is replaced silently; the earlier definition stays in the list.
    virtual void registerClass(ClassDefinition* classDefinition);
    virtual void registerEnum(EnumDefinition* enumDefinition);

    // A direct dependency or, depth first in dependency order, a dependency of one.
    bool hasDependencyOn(ModuleDefinition const* module) const;
    void setModel(Model* model) noexcept { mModel = model; }

private:
    Model* mModel = nullptr;
    std::vector<base::core::SmartPtr<ClassDefinition>> mClassDefinitions;
    std::map<base::core::String, ClassDefinition*> mClassesByName;
    std::map<int32_t, ClassDefinition*> mClassesById;
    std::vector<base::core::SmartPtr<EnumDefinition>> mEnumDefinitions;
    std::map<base::core::String, EnumDefinition*> mEnumsByName;
    std::map<int32_t, EnumDefinition*> mEnumsById;
    std::vector<base::core::SmartPtr<ModuleDefinition>> mDependencies;
};

} // namespace pindra::core
