// The base of the members through which objects refer to other objects: an ownership kind, a role and
// a target class. A strong relationship owns its objects (they are the children of its holder in the
// tree, and what is written, read and cloned with it), a shared one holds counted references to
// objects owned elsewhere, a weak one plain pointers. The generated subclasses of OneToOne- and
// OneToManyRelationshipDefinition supply the storage access. Immutable after start-up; the value
// operations run on the object-manager thread.
#pragma once

#include "pindra/core/PropertyDefinition.h"

#include <cstdint>
#include <vector>

namespace pindra::core {

class Ownership;

class RelationshipDefinition : public PropertyDefinition {
public:
    RelationshipDefinition(base::core::String const& name, int32_t id, Ownership* ownership,
                           base::core::String const& role, bool transient)
        : PropertyDefinition(name, id, transient), mOwnership(ownership), mRole(role) {}

    // The class definition of the target.
    virtual ClassDefinition* getToClass() const = 0;
    virtual uint64_t getMinCount() const = 0;
    virtual bool hasMaxCount() const = 0;
    virtual uint64_t getMaxCount() const = 0;
    // One of Ownership::STRONG, SHARED, WEAK.
    virtual Ownership* getOwnership() const { return mOwnership; }
    virtual base::core::String getRole() const { return mRole; }
    virtual uint64_t getCount(ModelObject const* object) const = 0;
    virtual ModelObject* getValueAt(ModelObject const* object, uint64_t index) const = 0;
    // Appends the objects the relationship holds, in order, leaving out empty places. The flag is
    // handed on from getChildren; no definition looks at it.
    virtual void listValues(ModelObject const* object, std::vector<ModelObject*>& values, bool flag) const = 0;

    // Empties the relationship of an object that is being dropped, straight in its storage and without
    // hooks; strong items that the relationship holds give up their parent relationship. Breaks the
    // reference cycles of a graph that nothing else may hold any more (the objects of a failed read).
    virtual void releaseValues(ModelObject* object) const = 0;

    bool isStrong() const;
    // Writes one referenced object: null, an external reference, the object in full at its first
    // occurrence in this write, or a reference to its write index afterwards.
    void writeItemValue(ModelObject const* item, WriteOptions* options, pindra::io::ObjectOutput* output,
                        WriteInfo* writeInfo) const;

protected:
    // The object value that the input announced as `type`: read in full as the target class, or found
    // by its reference, or resolved through the options. Never null; throws BadObjectReferenceException,
    // InvalidExternalReferenceException or UnexpectedObjectTypeException for a value that cannot be held.
    base::core::SmartPtr<ModelObject> readItemValue(pindra::io::ObjectInput* input, ReadOptions* options,
                                                    ReadInfo* readInfo, pindra::io::TypeIdentifier* type) const;
    // The same for a value that is not an object in full: the object is held already (by the read, or
    // by whoever resolved the external reference), so no reference is taken for it here.
    ModelObject* readReferencedItemValue(pindra::io::ObjectInput* input, ReadOptions* options, ReadInfo* readInfo,
                                         pindra::io::TypeIdentifier* type) const;

private:
    void checkTargetClass(ModelObject const* value) const;

    Ownership* const mOwnership;
    base::core::String const mRole;
};

} // namespace pindra::core
