/*
 * Keeps a module's classes and enumerations in two forms: lists of counted references that keep
 * them alive, and maps by name and by id that hold plain pointers to the same objects.
 * Registration fills both forms, lookups read the maps alone, and a name that may belong to
 * another module is resolved by ModelUtilities. Dependencies are a separate list, which
 * addDependency fills and hasDependencyOn walks.
 */
#include "pindra/core/ModuleDefinition.h"

#include "pindra/core/ClassDefinition.h"
#include "pindra/core/EnumDefinition.h"
#include "pindra/core/ModelUtilities.h"

#include <set>

namespace pindra::core {

using base::core::String;

namespace {

// Gives null for a missing key and, unlike operator[], never adds an entry, so the const lookups
// can use it.
template <typename Key, typename Value>
Value* find(std::map<Key, Value*> const& map, Key const& key) {
    auto found = map.find(key);
    return found == map.end() ? nullptr : found->second;
}

} // namespace

ModuleDefinition::ModuleDefinition(String const& name) : Definition(name) {}

// The standard does not fix the order in which a vector destroys its elements, so the references
// are dropped by hand.
ModuleDefinition::~ModuleDefinition() {
    // Dependencies first, then enumerations, then classes, each list in order.
    for (auto& module : mDependencies)
        module = nullptr;
    for (auto& enumeration : mEnumDefinitions)
        enumeration = nullptr;
    for (auto& classDefinition : mClassDefinitions)
        classDefinition = nullptr;
}

void ModuleDefinition::addDependency(ModuleDefinition* module) {
    mDependencies.emplace_back(module);
}

ClassDefinition* ModuleDefinition::getClassDefinition(String const& name) const {
    return find(mClassesByName, name);
}

ClassDefinition* ModuleDefinition::getClassDefinition(int32_t id) const {
    return find(mClassesById, id);
}

EnumDefinition* ModuleDefinition::getEnumDefinition(String const& name) const {
    return find(mEnumsByName, name);
}

EnumDefinition* ModuleDefinition::getEnumDefinition(int32_t id) const {
    return find(mEnumsById, id);
}

Definition* ModuleDefinition::getDefinition(String const& name) const {
    if (ClassDefinition* classDefinition = getClassDefinition(name))
        return classDefinition;
    return getEnumDefinition(name);
}

Definition* ModuleDefinition::getAvailableDefinition(String const& name) const {
    return ModelUtilities::getAvailableDefinition(name, this);
}

void ModuleDefinition::registerClass(ClassDefinition* classDefinition) {
    String name = classDefinition->getName();
    mClassesByName[name] = classDefinition;
    // Id 0 counts as no id: such a class is found by name only. Entered here, classes without an
    // id would displace each other under one key.
    if (classDefinition->getId() != 0)
        mClassesById[classDefinition->getId()] = classDefinition;
    mClassDefinitions.emplace_back(classDefinition);
    classDefinition->setModuleDefinition(this);
}

void ModuleDefinition::registerEnum(EnumDefinition* enumDefinition) {
    String name = enumDefinition->getName();
    mEnumsByName[name] = enumDefinition;
    if (enumDefinition->getId() != 0)
        mEnumsById[enumDefinition->getId()] = enumDefinition;
    mEnumDefinitions.emplace_back(enumDefinition);
    enumDefinition->setModuleDefinition(this);
}

bool ModuleDefinition::hasDependencyOn(ModuleDefinition const* module) const {
    // Nothing refuses a cycle of dependencies, so the walk remembers where it has been.
    std::set<ModuleDefinition const*> visited;
    // Two stacks that grow and shrink together: the modules from this one down to the current one,
    // and for each the index of the dependency to look at next.
    std::vector<ModuleDefinition const*> path{this};
    std::vector<size_t> next{0};
    visited.insert(this);
    while (!path.empty()) {
        auto const& dependencies = path.back()->mDependencies;
        if (next.back() == dependencies.size()) {
            path.pop_back();
            next.pop_back();
            continue;
        }
        ModuleDefinition const* dependency = dependencies[next.back()++].get();
        // Compared before the visited test, so a module can be found to depend on itself: with A
        // -> B -> A, asking A about A goes down to B and meets A there. Without such a cycle the
        // answer is false.
        if (dependency == module)
            return true;
        if (visited.insert(dependency).second) {
            path.push_back(dependency);
            next.push_back(0);
        }
    }
    return false;
}

} // namespace pindra::core
