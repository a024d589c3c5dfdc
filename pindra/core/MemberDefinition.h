#pragma once

#include "pindra/core/DefinitionWithType.h"

#include <cstdint>

namespace pindra::core {

class ClassDefinition;
class Member;
class ModelObject;

// A member of a class: an attribute, a relationship or an operation. Member ids are local to their
// class; id 0 means the member is found by name only.
class MemberDefinition : public DefinitionWithType {
public:
    MemberDefinition(base::core::String const& name, int32_t id) : DefinitionWithType(name), mId(id) {}

    // The module of the class the member belongs to.
    ModuleDefinition* getModuleDefinition() const override;
    virtual int32_t getId() const { return mId; }
    // The class whose member list holds this definition; null until addMember.
    virtual ClassDefinition* getClassDefinition() const { return mClassDefinition; }
    // The class that declares the member in the schema (an ancestor for inherited members).
    virtual ClassDefinition* getDeclaringClass() const = 0;
    // A new value holder for this member of the object.
    virtual base::core::SmartPtr<Member> getMember(ModelObject const* object) const = 0;

    void setClassDefinition(ClassDefinition* classDefinition) noexcept { mClassDefinition = classDefinition; }
    // Matches a member with the same member re-created in a subclass: same object, or classes related by
    // inheritance and then the same id (or, for id 0, the same name).
    bool isSameAs(MemberDefinition const* other) const;

private:
    ClassDefinition* mClassDefinition = nullptr;
    int32_t const mId;
};

} // namespace pindra::core
