/*
 * Gives the root class its one attribute, the managed object id, and passes over input objects
 * that are not to be kept. How an object is skipped depends on whether its header names a class
 * the model knows: a known class reads the contents and the result is forgotten, otherwise
 * skipObject and skipObjectList call each other down through the nested values. The id attribute
 * stores nothing itself but works on the id inside the ModelObject.
 */
#include "pindra/core/ObjectClassDefinition.h"

#include "pindra/core/CannotReadAbstractObjectException.h"
#include "pindra/core/CoreModuleDefinition.h"
#include "pindra/core/Int32Attribute.h"
#include "pindra/core/Model.h"
#include "pindra/core/ModelObject.h"
#include "pindra/core/ReadInfo.h"
#include "pindra/io/ObjectInput.h"
#include "pindra/io/TypeIdentifier.h"

namespace pindra::core {

namespace {

// Through the model, as everything else finds it; while the core module is being built it is the
// class's own module.
CoreModuleDefinition* findCoreModule(ClassDefinition const* classDefinition) {
    if (!classDefinition)
        return nullptr;
    if (Model* model = classDefinition->getModel())
        return model->getCoreModuleDefinition();
    // A class of any other module makes the cast fail, and getDeclaringClass then gives null.
    return dynamic_cast<CoreModuleDefinition*>(classDefinition->getModuleDefinition());
}

} // namespace

ObjectClassDefinition::ObjectClassDefinition()
    : ObjectClassDefinition(CoreModuleDefinition::OBJECT_CLASS_NAME, CoreModuleDefinition::OBJECT_CLASS_ID) {}

ObjectClassDefinition::ObjectClassDefinition(base::core::String const& name, int32_t id) : ClassDefinition(name, id) {}

ObjectClassDefinition::~ObjectClassDefinition() = default;

void ObjectClassDefinition::addMembers() {
    mIDAttributeDefinition = new IDAttributeDefinition;
    addMember(mIDAttributeDefinition.get());
}

ObjectClassDefinition::IDAttributeDefinition* ObjectClassDefinition::getIDAttributeDefinition() const {
    return mIDAttributeDefinition.get();
}

void ObjectClassDefinition::skipObject(pindra::io::ObjectInput* input, ReadOptions* options,
                                       ReadInfo* readInfo) const {
    pindra::io::ClassIdentifier identifier = input->readObjectBegin();
    ClassDefinition* found = findClassOfHeader(getModel(), identifier);
    if (found) {
        // An abstract class cannot be allocated: it is bad input here as much as in a header.
        if (found->isAbstract())
            throw CannotReadAbstractObjectException(found);
        // Marks where the skipped objects begin: if the count is 5 here and 8 after the read,
        // forgetObjectsFrom(5) drops what the read added and keeps the earlier ones.
        int32_t firstObject = readInfo->getObjectCount();
        // This branch returns without readObjectEnd, so readObjectContents has to consume the end
        // of the object as well.
        found->readObjectContents(input, options, readInfo);
        // What was read only to be dropped must not be found by a later reference: a weak one would
        // outlive it.
        readInfo->forgetObjectsFrom(firstObject);
        return;
    }
    // Reported before the properties are walked, so an outer object is announced ahead of the
    // objects nested in it.
    readInfo->startedSkippingObject();
    while (!input->isEndOfObject()) {
        input->readPropertyBegin();
        // Objects and object lists cannot be left to the type's own skip: their headers must be
        // looked up in the model and recorded in readInfo, and skip is given only the input.
        pindra::io::TypeIdentifier* type = input->readPropertyValueType();
        if (type == pindra::io::TypeIdentifier::OBJECT)
            skipObject(input, options, readInfo);
        else if (type == pindra::io::TypeIdentifier::OBJECT_LIST)
            skipObjectList(input, options, readInfo);
        else
            type->skip(input);
        input->readPropertyEnd();
    }
    input->readObjectEnd();
}

void ObjectClassDefinition::skipObjectList(pindra::io::ObjectInput* input, ReadOptions* options,
                                           ReadInfo* readInfo) const {
    input->readObjectListBegin();
    while (!input->isEndOfObjectList()) {
        // Each item names its own type, so one list may mix objects with values of other kinds.
        pindra::io::TypeIdentifier* type = input->readObjectListItemType();
        if (type == pindra::io::TypeIdentifier::OBJECT)
            skipObject(input, options, readInfo);
        else
            type->skip(input);
    }
    input->readObjectListEnd();
}

ObjectClassDefinition::IDAttributeDefinition::IDAttributeDefinition()
    : Int32AttributeDefinition(CoreModuleDefinition::OBJECT_ID_ATTRIBUTE_NAME,
                               CoreModuleDefinition::OBJECT_ID_ATTRIBUTE_ID, true, nullptr, nullptr, nullptr) {}

int32_t ObjectClassDefinition::IDAttributeDefinition::getInt32Value(ModelObject const* object) const {
    return object->getManagedObjectId();
}

void ObjectClassDefinition::IDAttributeDefinition::initValue(ModelObject* object, int32_t value) const {
    object->initId(value);
}

// The definition has no default box to take a value from; 0 is the id of an object that has not
// been given one.
void ObjectClassDefinition::IDAttributeDefinition::initWithDefaultInitialValue(ModelObject* object) const {
    object->initId(0);
}

base::core::SmartPtr<Member> ObjectClassDefinition::IDAttributeDefinition::getMember(ModelObject const* object) const {
    return base::core::SmartPtr<Member>(new Int32Attribute(object, this));
}

// Each class definition makes its own copy of this attribute in addMembers, so the class that
// holds it is not necessarily the one that declares it.
ClassDefinition* ObjectClassDefinition::IDAttributeDefinition::getDeclaringClass() const {
    CoreModuleDefinition* core = findCoreModule(getClassDefinition());
    return core ? core->getObjectClassDefinition() : nullptr;
}

} // namespace pindra::core
