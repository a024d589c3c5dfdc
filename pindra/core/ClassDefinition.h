// The run-time description of one model class: name, class id, parent, members in order, and the
// operations that allocate instances.
//
// Every model class has exactly one definition, the singleton of its generated XClass, built by its
// module at start-up in three phases (initParentClass, addMembers, addInvariants, see
// ObjectClassDefinition) and read-only afterwards, so any thread may read it without a lock. Each
// class owns its own definition objects for all its members, inherited ones included: lookups search
// this class's maps only and never ask the parent.
#pragma once

#include "pindra/core/DefinitionWithType.h"
#include "pindra/io/ClassIdentifier.h"
#include "pindra/io/PropertyIdentifier.h"

#include <cstdint>
#include <map>
#include <vector>

namespace pindra::core {

class Assertion;
class AttributeDefinition;
class ClassType;
class MemberDefinition;
class ModelObject;
class OperationDefinition;
class PropertyDefinition;
class RelationshipDefinition;

using PropertyDefinitionFilter = bool (*)(PropertyDefinition const*);

class ClassDefinition : public DefinitionWithType {
public:
    // id 0: the class has no id and is found by name only.
    ClassDefinition(base::core::String const& name, int32_t id);
    ~ClassDefinition() override;

    ModuleDefinition* getModuleDefinition() const override { return mModuleDefinition; }
    // The ClassType of this class; lives as long as the definition.
    Type* getType() const override;
    virtual bool isAbstract() const { return false; }
    virtual bool hasDefaultConstructor() const { return false; }
    // A fully constructed instance; fatal unless a generated class with a default constructor overrides it.
    virtual base::core::SmartPtr<ModelObject> newInstance() const;
    // A new uninitialised instance with count 0; fatal unless a generated concrete class overrides it.
    virtual ModelObject* allocate() const;
    // Textual invariants are not supported: a "Not implemented" assertion, nothing added.
    virtual void addInvariant(base::core::String const& invariant);

    int32_t getId() const noexcept { return mId; }
    // Module name, ".", class name; empty until the class is registered in a module.
    base::core::String getFullName() const { return mFullName; }
    // The class id and the plain class name.
    pindra::io::ClassIdentifier const& getClassIdentifier() const noexcept { return mClassIdentifier; }
    ClassDefinition* getParentClass() const noexcept { return mParentClass; }
    std::vector<ClassDefinition*> const& getSubClasses() const noexcept { return mSubClasses; }

    std::vector<base::core::SmartPtr<MemberDefinition>> const& getMemberDefinitions() const noexcept {
        return mMemberDefinitions;
    }
    // The wire order of an object's properties.
    std::vector<PropertyDefinition*> const& getPropertyDefinitions() const noexcept { return mPropertyDefinitions; }
    std::vector<AttributeDefinition*> const& getAttributeDefinitions() const noexcept { return mAttributeDefinitions; }
    std::vector<RelationshipDefinition*> const& getRelationshipDefinitions() const noexcept {
        return mRelationshipDefinitions;
    }
    std::vector<RelationshipDefinition*> const& getOwnedRelationshipDefinitions() const noexcept {
        return mOwnedRelationshipDefinitions;
    }
    std::vector<OperationDefinition*> const& getOperationDefinitions() const noexcept { return mOperationDefinitions; }
    std::vector<base::core::SmartPtr<Assertion>> const& getInvariants() const noexcept { return mInvariants; }
    // Appends, in order, each property definition that the filter accepts.
    void getPropertyDefinitions(std::vector<PropertyDefinition*>& out, PropertyDefinitionFilter filter) const;

    // Null when absent; the typed lookups also when the member found is of another kind.
    // Id 0 never finds anything.
    MemberDefinition* getMemberDefinition(base::core::String const& name) const;
    MemberDefinition* getMemberDefinition(int32_t id) const;
    PropertyDefinition* getPropertyDefinition(base::core::String const& name) const;
    PropertyDefinition* getPropertyDefinition(int32_t id) const;
    // By the identifier's id when it is not 0 (without falling back to the name), else by its name.
    PropertyDefinition* getPropertyDefinition(pindra::io::PropertyIdentifier const& identifier) const;
    AttributeDefinition* getAttributeDefinition(base::core::String const& name) const;
    AttributeDefinition* getAttributeDefinition(int32_t id) const;
    RelationshipDefinition* getRelationshipDefinition(base::core::String const& name) const;
    RelationshipDefinition* getRelationshipDefinition(int32_t id) const;

    // This class or one of its ancestors.
    bool inherits(ClassDefinition const* other) const;
    // A proper ancestor only.
    bool strictlyInherits(ClassDefinition const* other) const;

    // Set-up, while the module is built.
    void setModuleDefinition(ModuleDefinition* module);
    // Also enters this class in the parent's subclasses; copies no members.
    void setParentClass(ClassDefinition* parent);
    // Takes a reference; a second member with the same name or id takes over the map entry.
    void addMember(MemberDefinition* member);
    static void setStopReducingOperationDefinition(OperationDefinition* operation,
                                                   OperationDefinition* stopReducingOperation);

private:
    int32_t const mId;
    base::core::String mFullName;
    ClassDefinition* mParentClass = nullptr;
    std::vector<ClassDefinition*> mSubClasses;
    std::vector<base::core::SmartPtr<MemberDefinition>> mMemberDefinitions;
    std::map<base::core::String, MemberDefinition*> mMembersByName;
    std::map<int32_t, MemberDefinition*> mMembersById;
    std::vector<PropertyDefinition*> mPropertyDefinitions;
    std::vector<AttributeDefinition*> mAttributeDefinitions;
    std::vector<RelationshipDefinition*> mRelationshipDefinitions;
    std::vector<RelationshipDefinition*> mOwnedRelationshipDefinitions;
    std::vector<OperationDefinition*> mOperationDefinitions;
    std::vector<base::core::SmartPtr<Assertion>> mInvariants;
    ModuleDefinition* mModuleDefinition = nullptr;
    base::core::SmartPtr<ClassType> mType;
    pindra::io::ClassIdentifier const mClassIdentifier;
};

} // namespace pindra::core
