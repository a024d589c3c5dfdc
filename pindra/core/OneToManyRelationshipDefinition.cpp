/*
 * Copies, reads, writes, lists and releases the items of a one-to-many relationship, which are
 * kept in a vector at a field of the owning object. That vector holds raw pointers when ownership
 * is weak and counted ones otherwise, so code that touches the storage directly has to pick the
 * element type by ownership first. Cloning and reading both append through addInitItem, which also
 * makes this relationship the parent of strong items; releaseValues takes that link away again.
 * Reading checks the number of items once the last one is stored. Edits and listeners are refused
 * here with an illegal state.
 */
#include "pindra/core/OneToManyRelationshipDefinition.h"

#include "base/core/Assert.h"
#include "base/core/StringBuilder.h"
#include "pindra/core/ClassDefinition.h"
#include "pindra/core/CloneInformation.h"
#include "pindra/core/CompactBinaryObjectInput.h"
#include "pindra/core/InvalidNumberOfObjectsInOneToManyRelationshipException.h"
#include "pindra/core/ListType.h"
#include "pindra/core/ModelObject.h"
#include "pindra/core/Ownership.h"
#include "pindra/core/Relationship.h"
#include "pindra/core/ValueType.h"
#include "base/core/Vector.h"
#include "pindra/io/ObjectInput.h"
#include "pindra/io/ObjectOutput.h"
#include "pindra/io/TypeIdentifier.h"

#include <limits>

namespace pindra::core {

using base::core::SmartPtr;
using pindra::io::TypeIdentifier;

pindra::io::TypeIdentifier* OneToManyRelationshipDefinition::getTypeIdentifier() const {
    return &pindra::io::gObjectList;
}

Type* OneToManyRelationshipDefinition::getType() const {
    return new ValueType(new ListType(getToClass()->getType()));
}

// The result is a snapshot: items added to the relationship later do not show up in it. Null items
// are kept, so positions match those of getValueAt.
base::core::Object* OneToManyRelationshipDefinition::getValue(ModelObject const* object) const {
    auto* items = new base::core::Vector<SmartPtr<ModelObject>>;
    uint64_t count = getCount(object);
    items->getValue().reserve(count);
    for (uint64_t i = 0; i < count; ++i)
        items->getValue().emplace_back(getValueAt(object, i));
    return items;
}

// Strong items are cloned along with their owner. For the others, the tests run in order: an item
// already copied is replaced by its copy, one above the clone root is dropped, one inside the
// cloned tree but not copied yet gets a placeholder, and one outside is dropped if weak or else
// cloned. The copy's list can therefore be shorter than the source's.
void OneToManyRelationshipDefinition::initFromClone(ModelObject* copy, ModelObject const* source,
                                                    CloneInformation* cloneInformation,
                                                    ModelObject const* cloneRoot) const {
    void* storage = getFieldPointer(copy);
    bool weak = getOwnership() == Ownership::WEAK;
    uint64_t count = getCount(source);
    for (uint64_t i = 0; i < count; ++i) {
        ModelObject* item = getValueAt(source, i);
        if (!item) {
            addInitItem(copy, storage, nullptr);
            continue;
        }
        if (!isStrong()) {
            if (ModelObject* copied = cloneInformation->getClonedObject(item)) {
                addInitItem(copy, storage, copied);
                continue;
            }
            if (cloneRoot->hasAncestor(item))
                continue;
            // An object of the cloned tree that is copied later: its place is kept and filled with that copy.
            if (item->hasAncestor(cloneRoot)) {
                // The place comes from the copy's size, not from i, because items may have been
                // dropped before it: if the first of three items was dropped and the second
                // copied, the third has i = 2 but place 1. An index is kept rather than a pointer
                // to the element, since later appends may move the vector's buffer.
                size_t place = weak ? static_cast<std::vector<ModelObject*>*>(storage)->size()
                                    : static_cast<std::vector<SmartPtr<ModelObject>>*>(storage)->size();
                addInitItem(copy, storage, nullptr);
                cloneInformation->addPendingReference(item, [storage, place, weak](ModelObject* copied) {
                    if (weak)
                        (*static_cast<std::vector<ModelObject*>*>(storage))[place] = copied;
                    else
                        (*static_cast<std::vector<SmartPtr<ModelObject>>*>(storage))[place] = copied;
                });
                continue;
            }
            // Outside the cloned tree a weak reference is left out: nothing would hold a copy made for it.
            if (weak)
                continue;
        }
        // The local smart pointer keeps the new clone alive until addInitItem has stored a
        // reference of its own.
        SmartPtr<ModelObject> cloned = item->getDefinition()->cloneObject(item, cloneInformation, cloneRoot);
        addInitItem(copy, storage, cloned.get());
    }
}

// Accepts three forms: a list, a null, which leaves the relationship empty with count 0, and a
// single object without a list around it, which counts as 1. Null entries inside a list are stored
// and counted too, so an object followed by a null gives 2.
void OneToManyRelationshipDefinition::readIntoObject(pindra::io::ObjectInput* input, ReadOptions* options,
                                                     ReadInfo* readInfo, TypeIdentifier* type,
                                                     ModelObject* object) const {
    void* storage = getFieldPointer(object);
    uint64_t count = 0;
    // Filled by the first strong item that is not null and then reused for the rest of the list.
    Relationship* ownersValue = nullptr;
    if (type == TypeIdentifier::OBJECT_LIST) {
        // The compact input's own calls need no virtual dispatch (its class is final).
        auto* compact = input->isCompactBinary() ? static_cast<CompactBinaryObjectInput*>(input) : nullptr;
        if (compact != nullptr)
            compact->readObjectListBegin();
        else
            input->readObjectListBegin();
        while (compact != nullptr ? !compact->isEndOfObjectList() : !input->isEndOfObjectList()) {
            TypeIdentifier* itemType = compact != nullptr ? compact->readObjectListItemType() : input->readObjectListItemType();
            if (itemType == TypeIdentifier::NULL_OBJECT) {
                addInitItem(object, storage, nullptr);
            } else if (itemType != TypeIdentifier::OBJECT) {
                addInitItem(object, storage, readReferencedItemValue(input, options, readInfo, itemType));
            } else {
                addInitItem(object, storage, readItemValue(input, options, readInfo, itemType), ownersValue);
            }
            ++count;
        }
        if (compact != nullptr)
            compact->readObjectListEnd();
        else
            input->readObjectListEnd();
    } else if (type != TypeIdentifier::NULL_OBJECT) {
        addInitItem(object, storage, readItemValue(input, options, readInfo, type), ownersValue);
        count = 1;
    }
    // The check comes after the items are stored, so when it throws, the object already holds
    // them.
    checkCount(count);
}

// The list form is written even for no items or one. The count is not passed to the output;
// readIntoObject reads until the end of the list instead.
void OneToManyRelationshipDefinition::writeValue(ModelObject const* object, WriteOptions* options,
                                                 pindra::io::ObjectOutput* output, WriteInfo* writeInfo) const {
    output->writeObjectListBegin();
    uint64_t count = getCount(object);
    for (uint64_t i = 0; i < count; ++i)
        writeItemValue(getValueAt(object, i), options, output, writeInfo);
    output->writeObjectListEnd();
}

// Appends to what the vector already holds and leaves out nulls, so a position in values need not
// be an index in this relationship.
void OneToManyRelationshipDefinition::listValues(ModelObject const* object, std::vector<ModelObject*>& values,
                                                 bool) const {
    uint64_t count = getCount(object);
    for (uint64_t i = 0; i < count; ++i)
        if (ModelObject* item = getValueAt(object, i))
            values.push_back(item);
}

// Empties the storage directly, without going through the remove operations. Swapping with an
// empty vector also gives up the buffer, which clear() would not promise.
void OneToManyRelationshipDefinition::releaseValues(ModelObject* object) const {
    void* storage = getFieldPointer(object);
    if (getOwnership() == Ownership::WEAK) {
        std::vector<ModelObject*>().swap(*static_cast<std::vector<ModelObject*>*>(storage));
        return;
    }
    // Moved out first: the last reference to an item may go with it, and the item must not be touched
    // after that.
    std::vector<SmartPtr<ModelObject>> items;
    items.swap(*static_cast<std::vector<SmartPtr<ModelObject>>*>(storage));
    if (!isStrong())
        return;
    // An item that something else still holds outlives this list, so its parent link has to go. It
    // is cleared only if it still names this relationship; an item that has since been given
    // another parent keeps that one.
    SmartPtr<Member> member = getMember(object);
    for (SmartPtr<ModelObject> const& item : items)
        if (item && item->getParentRelationship() == member.get())
            item->setParentRelationship(nullptr);
}

// The four edit operations refuse in this class; the lists are filled through addInitItem instead.
void OneToManyRelationshipDefinition::doAddItem(ModelObject*, ModelObject*, unsigned long) const {
    QUENDA_ILLEGAL_STATE("Cannot edit items");
}

void OneToManyRelationshipDefinition::removeItem(ModelObject*, ModelObject*) const {
    QUENDA_ILLEGAL_STATE("Cannot edit items");
}

void OneToManyRelationshipDefinition::doRemoveItem(ModelObject*, ModelObject*, unsigned long, bool) const {
    QUENDA_ILLEGAL_STATE("Cannot edit items");
}

void OneToManyRelationshipDefinition::doRemoveAllItems(ModelObject*) const {
    QUENDA_ILLEGAL_STATE("Cannot edit items");
}

void OneToManyRelationshipDefinition::addListener(ModelObject*, pindra::values::ListValueListener*) const {
    QUENDA_ILLEGAL_STATE(base::core::StringBuilder(getName()) + " is not observable");
}

void OneToManyRelationshipDefinition::removeListener(ModelObject*, pindra::values::ListValueListener*) const {
    QUENDA_ILLEGAL_STATE(base::core::StringBuilder(getName()) + " is not observable");
}

// The storage must be the field of this relationship in the object, because the casts are
// unchecked and rely on ownership alone. Null is appended like an item but has no parent to set.
void OneToManyRelationshipDefinition::addInitItem(ModelObject* object, void* storage, ModelObject* item) const {
    if (getOwnership() == Ownership::WEAK) {
        static_cast<std::vector<ModelObject*>*>(storage)->push_back(item);
        return;
    }
    static_cast<std::vector<SmartPtr<ModelObject>>*>(storage)->emplace_back(item);
    if (item && isStrong())
        item->setParentRelationship(static_cast<Relationship*>(getMember(object).get()));
}

void OneToManyRelationshipDefinition::addInitItem(ModelObject* object, void* storage, SmartPtr<ModelObject>&& item,
                                                  Relationship*& ownersValue) const {
    if (getOwnership() == Ownership::WEAK) {
        static_cast<std::vector<ModelObject*>*>(storage)->push_back(item.get());
        return;
    }
    // The reader's reference moves into the list.
    ModelObject* const added = item.get();
    // The raw pointer was taken before this move because item no longer holds the object
    // afterwards.
    static_cast<std::vector<SmartPtr<ModelObject>>*>(storage)->push_back(std::move(item));
    if (added && isStrong()) {
        // The value is embedded in the owner, so it is asked for once per list.
        if (ownersValue == nullptr)
            ownersValue = static_cast<Relationship*>(getMember(object).get());
        added->setParentRelationship(ownersValue);
    }
}

// Both bounds are inclusive, and the maximum counts only when mHasMaxCount is set: with a minimum
// of 1 and a maximum of 3, counts 0 and 4 throw while 1 and 3 pass.
void OneToManyRelationshipDefinition::checkCount(uint64_t count) const {
    if (count < mMinCount || (mHasMaxCount && count > mMaxCount)) {
        // The exception takes a 32-bit number, so a larger count is capped: 3000000000 is reported
        // as 2147483647 instead of turning negative.
        int32_t reported = count > static_cast<uint64_t>(std::numeric_limits<int32_t>::max())
                               ? std::numeric_limits<int32_t>::max()
                               : static_cast<int32_t>(count);
        throw InvalidNumberOfObjectsInOneToManyRelationshipException(this, reported);
    }
}

} // namespace pindra::core
