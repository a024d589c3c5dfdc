#include "pindra/core/OneToOneRelationshipDefinition.h"

#include "base/core/Assert.h"
#include "base/core/StringBuilder.h"
#include "pindra/core/ClassDefinition.h"
#include "pindra/core/CloneInformation.h"
#include "pindra/core/ModelObject.h"
#include "pindra/core/NullValueNotAllowedException.h"
#include "pindra/core/Ownership.h"
#include "pindra/core/Relationship.h"
#include "pindra/core/ValueType.h"
#include "pindra/io/TypeIdentifier.h"

#include <utility>

namespace pindra::core {

pindra::io::TypeIdentifier* OneToOneRelationshipDefinition::getTypeIdentifier() const {
    QUENDA_ASSERT_FAILED("Unsupported operation");
    return nullptr;
}

Type* OneToOneRelationshipDefinition::getType() const {
    return new ValueType(getToClass()->getType());
}

ModelObject* OneToOneRelationshipDefinition::heldObject(ModelObject const* object) const {
    return static_cast<ModelObject*>(getValue(object));
}

void OneToOneRelationshipDefinition::initFromClone(ModelObject* copy, ModelObject const* source,
                                                   CloneInformation* cloneInformation,
                                                   ModelObject const* cloneRoot) const {
    ModelObject* value = heldObject(source);
    if (!value)
        return;
    if (!isStrong()) {
        if (ModelObject* copied = cloneInformation->getClonedObject(value)) {
            initValue(copy, copied);
            return;
        }
        if (cloneRoot->hasAncestor(value))
            return;
        // An object of the cloned tree that is copied later: the reference gets that copy.
        if (value->hasAncestor(cloneRoot)) {
            cloneInformation->addPendingReference(value, [this, copy](ModelObject* copied) { initValue(copy, copied); });
            return;
        }
        // Outside the cloned tree a weak reference is left unset: nothing would hold a copy made for it.
        if (getOwnership() == Ownership::WEAK)
            return;
    }
    base::core::SmartPtr<ModelObject> cloned = value->getDefinition()->cloneObject(value, cloneInformation, cloneRoot);
    initValue(copy, cloned.get());
}

void OneToOneRelationshipDefinition::readIntoObject(pindra::io::ObjectInput* input, ReadOptions* options,
                                                    ReadInfo* readInfo, pindra::io::TypeIdentifier* type,
                                                    ModelObject* object) const {
    if (type == pindra::io::TypeIdentifier::NULL_OBJECT) {
        if (!mOptional)
            throw NullValueNotAllowedException(this);
        return;
    }
    if (type != pindra::io::TypeIdentifier::OBJECT) {
        initValue(object, readReferencedItemValue(input, options, readInfo, type));
        return;
    }
    base::core::SmartPtr<ModelObject> value = readItemValue(input, options, readInfo, type);
    initValue(object, value.get());
}

void OneToOneRelationshipDefinition::writeValue(ModelObject const* object, WriteOptions* options,
                                                pindra::io::ObjectOutput* output, WriteInfo* writeInfo) const {
    writeItemValue(heldObject(object), options, output, writeInfo);
}

uint64_t OneToOneRelationshipDefinition::getCount(ModelObject const* object) const {
    if (!mOptional)
        return 1;
    return heldObject(object) ? 1 : 0;
}

ModelObject* OneToOneRelationshipDefinition::getValueAt(ModelObject const* object, uint64_t) const {
    return heldObject(object);
}

void OneToOneRelationshipDefinition::listValues(ModelObject const* object, std::vector<ModelObject*>& values,
                                                bool) const {
    if (ModelObject* value = heldObject(object))
        values.push_back(value);
}

void OneToOneRelationshipDefinition::releaseValues(ModelObject* object) const {
    void* field = getFieldPointer(object);
    if (getOwnership() == Ownership::WEAK) {
        *static_cast<ModelObject**>(field) = nullptr;
        return;
    }
    // Moved out first: the last reference to the value may go with it.
    base::core::SmartPtr<ModelObject> value = std::move(*static_cast<base::core::SmartPtr<ModelObject>*>(field));
    if (value && isStrong() && value->getParentRelationship() == getMember(object).get())
        value->setParentRelationship(nullptr);
}

void OneToOneRelationshipDefinition::addListener(ModelObject*, pindra::values::ValueChangedListener*) const {
    QUENDA_ILLEGAL_STATE(base::core::StringBuilder(getName()) + " is not observable");
}

void OneToOneRelationshipDefinition::removeListener(ModelObject*, pindra::values::ValueChangedListener*) const {
    QUENDA_ILLEGAL_STATE(base::core::StringBuilder(getName()) + " is not observable");
}

void OneToOneRelationshipDefinition::setValue(ModelObject*, base::core::Object*) const {
    QUENDA_ILLEGAL_STATE(base::core::StringBuilder(getName()) + " is not settable");
}

void OneToOneRelationshipDefinition::doSetValue(ModelObject*, base::core::Object*) const {
    QUENDA_ILLEGAL_STATE(base::core::StringBuilder(getName()) + " is not settable");
}

void OneToOneRelationshipDefinition::initValue(ModelObject* object, ModelObject* value) const {
    if (!value)
        return;
    void* field = getFieldPointer(object);
    if (getOwnership() == Ownership::WEAK) {
        *static_cast<ModelObject**>(field) = value;
        return;
    }
    auto* slot = static_cast<base::core::SmartPtr<ModelObject>*>(field);
    if (isStrong()) {
        // A value read twice replaces the first one, which then belongs to nobody.
        if (*slot && slot->get() != value)
            (*slot)->setParentRelationship(nullptr);
        value->setParentRelationship(static_cast<Relationship*>(getMember(object).get()));
    }
    *slot = value;
}

} // namespace pindra::core
