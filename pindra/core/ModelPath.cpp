#include "pindra/core/ModelPath.h"

#include "base/core/Assert.h"
#include "base/core/Exception.h"
#include "base/core/ProcessStart.h"
#include "base/core/StringBuilder.h"
#include "pindra/core/Member.h"
#include "pindra/core/MemberDefinition.h"
#include "pindra/core/ModelObject.h"
#include "pindra/core/ObjectManager.h"
#include "pindra/core/OneToOneRelationship.h"
#include "pindra/core/OneToOneRelationshipDefinition.h"
#include "pindra/core/Relationship.h"
#include "pindra/core/RelationshipDefinition.h"
#include "pindra/path_scanner/ModelPathException.h"

#include <cinttypes>
#include <cstdio>

namespace pindra::core {

using base::core::Object;
using base::core::SmartPtr;
using base::core::String;

namespace {

// The "parent/" prefix (none under the root) and the member by id or name.
void printMember(base::core::OutputStream* stream, ModelPath const* parent, MemberDefinition const* member,
                 bool useIds) {
    if (parent != RootPath::getInstance()) {
        parent->prettyPrint(stream, useIds);
        stream->writeString(String("/"));
    }
    if (useIds && member->getId() != 0)
        stream->writeString(String::fromInt(member->getId()));
    else
        stream->writeString(member->getName());
}

ModelObject* asObject(SmartPtr<Object> const& found) {
    return dynamic_cast<ModelObject*>(found.get());
}

} // namespace

bool ModelPath::operator==(ModelPath const& other) const {
    return asString(true) == other.asString(true);
}

String ModelPath::asString(bool useIds) const {
    SmartPtr<base::core::StringOutputStream> stream(new base::core::StringOutputStream);
    try {
        prettyPrint(stream.get(), useIds);
    } catch (base::core::IOException const& e) {
        QUENDA_ILLEGAL_STATE(e.getMessage());
    }
    return stream->getString();
}

SmartPtr<RootPath> const RootPath::INSTANCE QUENDA_AT_PROCESS_START_AFTER(6, 11)(RootPath::getInstance());

RootPath* RootPath::getInstance() {
    static SmartPtr<RootPath> const instance(new RootPath);
    return instance.get();
}

SmartPtr<Object> ModelPath::lookup(ObjectManager* manager) const {
    return lookup(manager->getRootObject(), manager);
}

SmartPtr<Object> RootPath::lookup(ModelObject* start, ObjectIdMap*) const {
    return SmartPtr<Object>(start);
}

MemberPath::MemberPath(ModelPath* parent, MemberDefinition* member) : mParent(parent), mMember(member) {}

MemberPath::~MemberPath() = default;

SmartPtr<Object> MemberPath::lookup(ModelObject* start, ObjectIdMap* idMap) const {
    ModelObject* object = asObject(mParent->lookup(start, idMap));
    if (!object)
        return nullptr;
    SmartPtr<Member> member = mMember->getMember(object);
    if (!member)
        return nullptr;
    if (auto* oneToOne = dynamic_cast<OneToOneRelationship*>(member.get()))
        return SmartPtr<Object>(oneToOne->getValue());
    return SmartPtr<Object>(member.get());
}

void MemberPath::prettyPrint(base::core::OutputStream* stream, bool useIds) const {
    printMember(stream, mParent.get(), mMember.get(), useIds);
}

IndexedMemberPath::IndexedMemberPath(ModelPath* parent, RelationshipDefinition* relationship, uint64_t index)
    : mParent(parent), mRelationship(relationship), mIndex(index) {}

IndexedMemberPath::~IndexedMemberPath() = default;

SmartPtr<Object> IndexedMemberPath::lookup(ModelObject* start, ObjectIdMap* idMap) const {
    ModelObject* object = asObject(mParent->lookup(start, idMap));
    if (!object)
        return nullptr;
    SmartPtr<Member> member = mRelationship->getMember(object);
    auto* relationship = dynamic_cast<Relationship*>(member.get());
    if (!relationship)
        return nullptr;
    if (mIndex >= relationship->getCount())
        throw pindra::path_scanner::PathIndexOutOfRangeException(mIndex);
    return SmartPtr<Object>(relationship->getItemAt(mIndex));
}

void IndexedMemberPath::prettyPrint(base::core::OutputStream* stream, bool useIds) const {
    printMember(stream, mParent.get(), mRelationship, useIds);
    char digits[24];
    std::snprintf(digits, sizeof digits, "#%" PRIu64, mIndex);
    stream->writeString(String(digits));
}

OneToOneRelationshipPath::OneToOneRelationshipPath(ModelPath* parent, OneToOneRelationshipDefinition* relationship)
    : mParent(parent), mRelationship(relationship) {}

OneToOneRelationshipPath::~OneToOneRelationshipPath() = default;

SmartPtr<Object> OneToOneRelationshipPath::lookup(ModelObject* start, ObjectIdMap* idMap) const {
    ModelObject* object = asObject(mParent->lookup(start, idMap));
    if (!object)
        return nullptr;
    SmartPtr<Member> member = mRelationship->getMember(object);
    return SmartPtr<Object>(member.get());
}

void OneToOneRelationshipPath::prettyPrint(base::core::OutputStream* stream, bool useIds) const {
    mParent->prettyPrint(stream, useIds);
    stream->writeString(String("$"));
    stream->writeString(mRelationship->getName());
}

} // namespace pindra::core
