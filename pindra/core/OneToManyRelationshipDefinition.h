#pragma once

#include "pindra/core/RelationshipDefinition.h"

namespace pindra::values {
class ListValueListener;
} // namespace pindra::values

namespace pindra::core {

class Relationship;

// A relationship that holds an ordered list of objects, between a minimum and an optional maximum
// count (enforced only while reading). The generated subclass supplies getToClass, getDeclaringClass,
// getMember (the owner's embedded OneToManyRelationship), getCount, getValueAt, getFieldPointer and
// indexOf.
class OneToManyRelationshipDefinition : public RelationshipDefinition {
public:
    // maxCount is kept only when hasMaxCount is set.
    OneToManyRelationshipDefinition(base::core::String const& name, int32_t id, Ownership* ownership,
                                    base::core::String const& role, bool transient, uint64_t minCount,
                                    bool hasMaxCount, uint64_t maxCount)
        : RelationshipDefinition(name, id, ownership, role, transient), mMinCount(minCount),
          mMaxCount(hasMaxCount ? maxCount : 0), mHasMaxCount(hasMaxCount) {}

    pindra::io::TypeIdentifier* getTypeIdentifier() const override;
    // A new value type over a list of the target class's type, for the caller's smart pointer.
    Type* getType() const override;
    // A new base::core::Vector of counted references to the items.
    base::core::Object* getValue(ModelObject const* object) const override;
    bool isRequired() const override { return mMinCount != 0; }
    bool hasADefaultValue() const override { return mMinCount == 0; }
    bool isAtDefaultValue(ModelObject const* object) const override { return getCount(object) == 0; }
    void initWithDefaultInitialValue(ModelObject*) const override {}
    // Per item as OneToOneRelationshipDefinition::initFromClone; shared and weak items that are
    // ancestors of the clone root are left out.
    void initFromClone(ModelObject* copy, ModelObject const* source, CloneInformation* cloneInformation,
                       ModelObject const* cloneRoot) const override;
    // A list, or a single value in its place; then the count limits, which throw
    // InvalidNumberOfObjectsInOneToManyRelationshipException. Items go after those already held.
    void readIntoObject(pindra::io::ObjectInput* input, ReadOptions* options, ReadInfo* readInfo,
                        pindra::io::TypeIdentifier* type, ModelObject* object) const override;
    void writeValue(ModelObject const* object, WriteOptions* options, pindra::io::ObjectOutput* output,
                    WriteInfo* writeInfo) const override;
    uint64_t getMinCount() const override { return mMinCount; }
    bool hasMaxCount() const override { return mHasMaxCount; }
    uint64_t getMaxCount() const override { return mMaxCount; }
    void listValues(ModelObject const* object, std::vector<ModelObject*>& values, bool flag) const override;
    void releaseValues(ModelObject* object) const override;
    // Generated: the storage vector: std::vector<ModelObject*> for a weak relationship,
    // std::vector<base::core::SmartPtr<ModelObject>> otherwise.
    virtual void* getFieldPointer(ModelObject const* object) const = 0;
    // Generated: the position of the item, or -1.
    virtual int64_t indexOf(ModelObject const* object, ModelObject const* item) const = 0;
    // The edits, each through the owner's generated list operation, which announces the change first:
    // insertion before the entry at the index, removal (deleted is false when the item is taken out only
    // to be inserted elsewhere) and clearing. The base stops the process ("Cannot edit items").
    virtual void doAddItem(ModelObject* object, ModelObject* item, unsigned long index) const;
    virtual void removeItem(ModelObject* object, ModelObject* item) const;
    virtual void doRemoveItem(ModelObject* object, ModelObject* item, unsigned long index, bool deleted) const;
    virtual void doRemoveAllItems(ModelObject* object) const;
    // False for a list whose items are set only when its owner is created or read (its edits stop the
    // process): the application's insert, remove and clear requests against it are refused, not applied.
    virtual bool canEditItems() const { return true; }
    virtual bool isObservable() const { return true; }
    // The base stops the process ("<name> is not observable").
    virtual void addListener(ModelObject* object, pindra::values::ListValueListener* listener) const;
    virtual void removeListener(ModelObject* object, pindra::values::ListValueListener* listener) const;

    // Appends an item while reading or cloning, without hooks; a strong item's parent relationship
    // becomes the owner's relationship value. A null item takes an empty place.
    void addInitItem(ModelObject* object, void* storage, ModelObject* item) const;

private:
    // The same for an item the reader holds, whose reference the list takes over; the owner's relationship
    // value is looked up on the first strong item and kept in ownersValue.
    void addInitItem(ModelObject* object, void* storage, base::core::SmartPtr<ModelObject>&& item,
                     Relationship*& ownersValue) const;
    void checkCount(uint64_t count) const;

    uint64_t const mMinCount;
    uint64_t const mMaxCount;
    bool const mHasMaxCount;
};

} // namespace pindra::core
