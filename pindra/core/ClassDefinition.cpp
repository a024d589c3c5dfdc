#include "pindra/core/ClassDefinition.h"

#include "base/core/Assert.h"
#include "base/core/StringBuilder.h"
#include "pindra/core/Assertion.h"
#include "pindra/core/AttributeDefinition.h"
#include "pindra/core/ClassType.h"
#include "pindra/core/ModelObject.h"
#include "pindra/core/ModuleDefinition.h"
#include "pindra/core/OperationDefinition.h"
#include "pindra/core/Ownership.h"
#include "pindra/core/RelationshipDefinition.h"

namespace pindra::core {

using base::core::String;

namespace {

// The constructor reserves this many member slots, so ordinary classes never reallocate while their
// members are added.
constexpr size_t RESERVED_MEMBER_COUNT = 64;

template <typename Kind>
Kind* asKind(MemberDefinition* member) {
    return dynamic_cast<Kind*>(member);
}

} // namespace

ClassDefinition::ClassDefinition(String const& name, int32_t id)
    : DefinitionWithType(name), mId(id), mClassIdentifier(static_cast<uint32_t>(id), name) {
    mMemberDefinitions.reserve(RESERVED_MEMBER_COUNT);
    mType = new ClassType(this);
}

ClassDefinition::~ClassDefinition() = default;

Type* ClassDefinition::getType() const {
    return mType.get();
}

base::core::SmartPtr<ModelObject> ClassDefinition::newInstance() const {
    String message(base::core::StringBuilder(getFullName()) + " does not have a default constructor");
    QUENDA_ILLEGAL_STATE(message);
}

ModelObject* ClassDefinition::allocate() const {
    QUENDA_ILLEGAL_STATE("Cannot allocate an instance of a class that is abstract");
}

void ClassDefinition::addInvariant(String const&) {
    QUENDA_ASSERT_FAILED("Not implemented");
}

void ClassDefinition::getPropertyDefinitions(std::vector<PropertyDefinition*>& out,
                                             PropertyDefinitionFilter filter) const {
    out.reserve(out.size() + mPropertyDefinitions.size());
    for (PropertyDefinition* property : mPropertyDefinitions)
        if (filter(property))
            out.push_back(property);
}

MemberDefinition* ClassDefinition::getMemberDefinition(String const& name) const {
    auto found = mMembersByName.find(name);
    return found == mMembersByName.end() ? nullptr : found->second;
}

MemberDefinition* ClassDefinition::getMemberDefinition(int32_t id) const {
    auto found = mMembersById.find(id);
    return found == mMembersById.end() ? nullptr : found->second;
}

PropertyDefinition* ClassDefinition::getPropertyDefinition(String const& name) const {
    return asKind<PropertyDefinition>(getMemberDefinition(name));
}

PropertyDefinition* ClassDefinition::getPropertyDefinition(int32_t id) const {
    return asKind<PropertyDefinition>(getMemberDefinition(id));
}

PropertyDefinition* ClassDefinition::getPropertyDefinition(pindra::io::PropertyIdentifier const& identifier) const {
    if (identifier.getId() != 0)
        return getPropertyDefinition(identifier.getId());
    return getPropertyDefinition(identifier.getName());
}

AttributeDefinition* ClassDefinition::getAttributeDefinition(String const& name) const {
    return asKind<AttributeDefinition>(getMemberDefinition(name));
}

AttributeDefinition* ClassDefinition::getAttributeDefinition(int32_t id) const {
    return asKind<AttributeDefinition>(getMemberDefinition(id));
}

RelationshipDefinition* ClassDefinition::getRelationshipDefinition(String const& name) const {
    return asKind<RelationshipDefinition>(getMemberDefinition(name));
}

RelationshipDefinition* ClassDefinition::getRelationshipDefinition(int32_t id) const {
    return asKind<RelationshipDefinition>(getMemberDefinition(id));
}

bool ClassDefinition::inherits(ClassDefinition const* other) const {
    if (!other)
        return false;
    base::core::Object const* wanted = other->getObject();
    for (ClassDefinition const* c = this; c; c = c->mParentClass)
        if (c->getObject() == wanted)
            return true;
    return false;
}

bool ClassDefinition::strictlyInherits(ClassDefinition const* other) const {
    return mParentClass && mParentClass->inherits(other);
}

void ClassDefinition::setModuleDefinition(ModuleDefinition* module) {
    mModuleDefinition = module;
    mFullName = module ? String(base::core::StringBuilder(module->getName()) + "." + getName()) : String();
}

void ClassDefinition::setParentClass(ClassDefinition* parent) {
    mParentClass = parent;
    if (parent)
        parent->mSubClasses.push_back(this);
}

void ClassDefinition::addMember(MemberDefinition* member) {
    String name = member->getName();
    member->setClassDefinition(this);
    mMemberDefinitions.emplace_back(member);
    mMembersByName[name] = member;
    if (member->getId() != 0)
        mMembersById[member->getId()] = member;
    if (auto* property = asKind<PropertyDefinition>(member))
        mPropertyDefinitions.push_back(property);
    if (auto* attribute = asKind<AttributeDefinition>(member)) {
        mAttributeDefinitions.push_back(attribute);
    } else if (auto* relationship = asKind<RelationshipDefinition>(member)) {
        mRelationshipDefinitions.push_back(relationship);
        if (relationship->getOwnership() == Ownership::STRONG)
            mOwnedRelationshipDefinitions.push_back(relationship);
    } else if (auto* operation = asKind<OperationDefinition>(member)) {
        mOperationDefinitions.push_back(operation);
    }
}

void ClassDefinition::setStopReducingOperationDefinition(OperationDefinition* operation,
                                                         OperationDefinition* stopReducingOperation) {
    operation->setStopReducingOperationDefinition(stopReducingOperation);
}

} // namespace pindra::core
