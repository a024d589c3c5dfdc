// The path from a starting object of a tree of model objects to one object or member, as model
// objects and member values hand it out: the object itself (RootPath), a member (MemberPath, which
// follows a one-to-one relationship to its object), a position of a one-to-many relationship
// (IndexedMemberPath) or a one-to-one relationship member itself (OneToOneRelationshipPath). A path
// prints as "r#2/m" (names) or with member ids, compares through its text with ids, and looks its
// element up again. Immutable: any thread.
#pragma once

#include "base/core/Object.h"
#include "base/core/OutputStream.h"
#include "base/core/String.h"

#include <cstdint>

namespace pindra::core {

class MemberDefinition;
class ModelObject;
class ObjectIdMap;
class ObjectManager;
class OneToOneRelationshipDefinition;
class RelationshipDefinition;

class ModelPath : public base::core::Object {
public:
    base::core::String asString() const override { return asString(false); }

    // A model object or a member; null when a step finds nothing. The id map is handed down unused.
    virtual base::core::SmartPtr<base::core::Object> lookup(ModelObject* start, ObjectIdMap* idMap) const = 0;
    virtual void prettyPrint(base::core::OutputStream* stream, bool useIds) const = 0;
    // The texts with ids are equal.
    virtual bool operator==(ModelPath const& other) const;
    virtual bool operator!=(ModelPath const& other) const { return !(*this == other); }
    virtual base::core::String asString(bool useIds) const;

    base::core::SmartPtr<base::core::Object> lookup(ModelObject* start) const { return lookup(start, nullptr); }
    // From the manager's root object, with the manager as the id map.
    base::core::SmartPtr<base::core::Object> lookup(ObjectManager* manager) const;
};

// The starting object; prints as nothing.
class RootPath : public ModelPath {
public:
    static base::core::SmartPtr<RootPath> const INSTANCE;
    static RootPath* getInstance();

    base::core::SmartPtr<base::core::Object> lookup(ModelObject* start, ObjectIdMap* idMap) const override;
    using ModelPath::lookup;
    void prettyPrint(base::core::OutputStream*, bool) const override {}

private:
    RootPath() noexcept = default;
};

class MemberPath : public ModelPath {
public:
    // Takes a reference on each; the parent is never null.
    MemberPath(ModelPath* parent, MemberDefinition* member);
    ~MemberPath() override;

    // The member, or for a one-to-one relationship the object it refers to.
    base::core::SmartPtr<base::core::Object> lookup(ModelObject* start, ObjectIdMap* idMap) const override;
    using ModelPath::lookup;
    // "parent/" unless under the root, then the id (when useIds and not 0) or the name.
    void prettyPrint(base::core::OutputStream* stream, bool useIds) const override;

    virtual ModelPath* getPath() const { return mParent.get(); }
    virtual MemberDefinition* getMemberDefinition() const { return mMember.get(); }

private:
    base::core::SmartPtr<ModelPath> const mParent;
    base::core::SmartPtr<MemberDefinition> const mMember;
};

class IndexedMemberPath : public ModelPath {
public:
    IndexedMemberPath(ModelPath* parent, RelationshipDefinition* relationship, uint64_t index);
    ~IndexedMemberPath() override;

    // The object at the index; PathIndexOutOfRangeException when the index is not below the count.
    base::core::SmartPtr<base::core::Object> lookup(ModelObject* start, ObjectIdMap* idMap) const override;
    using ModelPath::lookup;
    // As MemberPath, then "#" and the index.
    void prettyPrint(base::core::OutputStream* stream, bool useIds) const override;

    virtual ModelPath* getPath() const { return mParent.get(); }
    virtual RelationshipDefinition* getMemberDefinition() const { return mRelationship; }
    virtual uint64_t getIndex() const { return mIndex; }

private:
    base::core::SmartPtr<ModelPath> const mParent;
    RelationshipDefinition* const mRelationship;
    uint64_t const mIndex;
};

class OneToOneRelationshipPath : public ModelPath {
public:
    OneToOneRelationshipPath(ModelPath* parent, OneToOneRelationshipDefinition* relationship);
    ~OneToOneRelationshipPath() override;

    // The relationship member itself, not the object it refers to.
    base::core::SmartPtr<base::core::Object> lookup(ModelObject* start, ObjectIdMap* idMap) const override;
    using ModelPath::lookup;
    // The parent's text, "$" and the relationship's name, ids or not.
    void prettyPrint(base::core::OutputStream* stream, bool useIds) const override;

    virtual ModelPath* getPath() const { return mParent.get(); }
    virtual OneToOneRelationshipDefinition* getRelationshipDefinition() const { return mRelationship; }

private:
    base::core::SmartPtr<ModelPath> const mParent;
    OneToOneRelationshipDefinition* const mRelationship;
};

} // namespace pindra::core
