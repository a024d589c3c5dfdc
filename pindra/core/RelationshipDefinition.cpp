#include "pindra/core/RelationshipDefinition.h"

#include "pindra/core/BadObjectReferenceException.h"
#include "pindra/core/InvalidExternalReferenceException.h"
#include "pindra/core/ModelObject.h"
#include "pindra/core/Ownership.h"
#include "pindra/core/ReadInfo.h"
#include "pindra/core/ReadOptions.h"
#include "pindra/core/UnexpectedObjectTypeException.h"
#include "pindra/core/WriteInfo.h"
#include "pindra/core/WriteOptions.h"
#include "pindra/io/ObjectInput.h"
#include "pindra/io/ObjectOutput.h"
#include "pindra/io/TypeIdentifier.h"

namespace pindra::core {

bool RelationshipDefinition::isStrong() const {
    return getOwnership() == Ownership::STRONG;
}

void RelationshipDefinition::writeItemValue(ModelObject const* item, WriteOptions* options,
                                            pindra::io::ObjectOutput* output, WriteInfo* writeInfo) const {
    if (!item) {
        output->writeNullValue();
        return;
    }
    auto* object = const_cast<ModelObject*>(item);
    ModelObject* root = writeInfo->getRootObject();
    if (options->isObjectExternal(object, root)) {
        output->writeExternalObjectReference(options->getExternalReference(object, root));
        return;
    }
    int index = writeInfo->getObjectId(item);
    if (index == -1)
        item->getDefinition()->writeObject(item, options, output, writeInfo);
    else
        output->writeObjectReference(index);
}

base::core::SmartPtr<ModelObject> RelationshipDefinition::readItemValue(pindra::io::ObjectInput* input,
                                                                        ReadOptions* options, ReadInfo* readInfo,
                                                                        pindra::io::TypeIdentifier* type) const {
    if (type == pindra::io::TypeIdentifier::OBJECT) {
        // The object read gets the next number of this read.
        int32_t index = readInfo->getObjectCount() + 1;
        base::core::SmartPtr<ModelObject> value = getToClass()->readObject(input, options, readInfo);
        if (getOwnership() == Ownership::WEAK)
            readInfo->objectWasReferencedWeakly(this, index);
        return value;
    }
    return base::core::SmartPtr<ModelObject>(readReferencedItemValue(input, options, readInfo, type));
}

ModelObject* RelationshipDefinition::readReferencedItemValue(pindra::io::ObjectInput* input, ReadOptions* options,
                                                             ReadInfo* readInfo, pindra::io::TypeIdentifier* type) const {
    if (type == pindra::io::TypeIdentifier::EXTERNAL_OBJECT_REFERENCE) {
        base::core::String key = input->readExternalObjectReference();
        ModelObject* value = options->resolveExternalObjectReference(const_cast<RelationshipDefinition*>(this), key);
        // A resolver that finds nothing refuses the key like the default one.
        if (!value)
            throw InvalidExternalReferenceException(this, key);
        checkTargetClass(value);
        if (readInfo)
            readInfo->externalObjectWasReferenced();
        return value;
    }
    int32_t index = type->readAsObjectReference(input);
    ModelObject* value = readInfo->getObjectWithId(index);
    // A strong relationship must not take an object that already has an owner, nor one whose reading
    // has not finished (itself or an ancestor in the input): either would make the tree a graph, and a
    // cycle of owners is never released and never ends a walk down the tree.
    if (!value || (isStrong() && (value->getParentRelationship() || readInfo->isBeingRead(value))))
        throw BadObjectReferenceException(this, index);
    checkTargetClass(value);
    if (getOwnership() == Ownership::WEAK)
        readInfo->objectWasReferencedWeakly(this, index);
    return value;
}

void RelationshipDefinition::checkTargetClass(ModelObject const* value) const {
    if (!value->isInstanceOf(getToClass()))
        throw UnexpectedObjectTypeException(getToClass(), value->getDefinition());
}

} // namespace pindra::core
