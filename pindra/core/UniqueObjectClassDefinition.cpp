#include "pindra/core/UniqueObjectClassDefinition.h"

#include "pindra/core/CoreModuleDefinition.h"
#include "pindra/core/Model.h"
#include "pindra/core/UUIDAttribute.h"
#include "pindra/core/UniqueObject.h"

namespace pindra::core {

namespace {

// Through the model, as everything else finds it; while the core module is being built it is the
// class's own module.
CoreModuleDefinition* findCoreModule(ClassDefinition const* classDefinition) {
    if (!classDefinition)
        return nullptr;
    if (Model* model = classDefinition->getModel())
        return model->getCoreModuleDefinition();
    return dynamic_cast<CoreModuleDefinition*>(classDefinition->getModuleDefinition());
}

} // namespace

UniqueObjectClassDefinition::UniqueObjectClassDefinition()
    : UniqueObjectClassDefinition(CoreModuleDefinition::UNIQUE_OBJECT_CLASS_NAME,
                                  CoreModuleDefinition::UNIQUE_OBJECT_CLASS_ID) {}

UniqueObjectClassDefinition::UniqueObjectClassDefinition(base::core::String const& name, int32_t id)
    : ObjectClassDefinition(name, id) {}

UniqueObjectClassDefinition::~UniqueObjectClassDefinition() = default;

void UniqueObjectClassDefinition::initParentClass() {
    CoreModuleDefinition* core = findCoreModule(this);
    setParentClass(core ? core->getObjectClassDefinition() : nullptr);
}

void UniqueObjectClassDefinition::addMembers() {
    ObjectClassDefinition::addMembers();
    mUUIDAttributeDefinition = new UUIDAttributeDefinition;
    addMember(mUUIDAttributeDefinition.get());
}

UniqueObjectClassDefinition::UUIDAttributeDefinition* UniqueObjectClassDefinition::getUUIDAttributeDefinition() const {
    return mUUIDAttributeDefinition.get();
}

UniqueObjectClassDefinition::UUIDAttributeDefinition::UUIDAttributeDefinition()
    : pindra::core::UUIDAttributeDefinition(CoreModuleDefinition::UNIQUE_OBJECT_UUID_ATTRIBUTE_NAME,
                                            CoreModuleDefinition::UNIQUE_OBJECT_UUID_ATTRIBUTE_ID, false) {}

base::core::UUID UniqueObjectClassDefinition::UUIDAttributeDefinition::getUUIDValue(ModelObject const* object) const {
    return static_cast<UniqueObject const*>(object)->getUUID();
}

void UniqueObjectClassDefinition::UUIDAttributeDefinition::initValue(ModelObject* object,
                                                                     base::core::UUID const& value) const {
    static_cast<UniqueObject*>(object)->setUUID(value);
}

base::core::SmartPtr<Member> UniqueObjectClassDefinition::UUIDAttributeDefinition::getMember(
    ModelObject const* object) const {
    return base::core::SmartPtr<Member>(new UUIDAttribute(object, this));
}

ClassDefinition* UniqueObjectClassDefinition::UUIDAttributeDefinition::getDeclaringClass() const {
    CoreModuleDefinition* core = findCoreModule(getClassDefinition());
    return core ? core->getUniqueObjectClassDefinition() : nullptr;
}

} // namespace pindra::core
