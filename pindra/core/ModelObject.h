// One object of a model tree.
//
// The object carries its identity (the managed object id, the value of the core attribute
// "managed_object_ID"), the write index of a write in progress, and whatever storage its generated
// XBase class adds; everything generic goes through its ClassDefinition. Objects are created by
// ClassDefinition::allocate (reading, cloning) or newInstance, and belong to the smart pointers that
// hold them. Not synchronised: a tree under an object manager is touched on the manager's thread only.
#pragma once

#include "pindra/core/ClassDefinition.h"
#include "pindra/core/ModelElement.h"

#include <cstdint>

namespace pindra::core {

class ModelObject : public ModelElement {
public:
    ModelObject() noexcept = default;

    // Every generated storage class returns the single instance of its class definition.
    ClassDefinition* getDefinition() const override = 0;
    // Hooks of object creation; generated storage classes override afterAllocation.
    virtual void afterAllocation() {}
    virtual void afterConstruction() {}
    // The class definition's ClassType.
    virtual Type* getType() const { return getDefinition()->getType(); }

    void initId(int32_t id) noexcept { mManagedObjectId = id; }
    // 0 when the object was made and no id was given.
    int32_t getManagedObjectId() const noexcept { return mManagedObjectId; }
    // -1 while the object is not part of a write in progress.
    int getWriteInfoId() const noexcept { return mWriteInfoId; }
    // Keeps the low 16 bits.
    void setWriteInfoId(int id) const noexcept { mWriteInfoId = static_cast<int16_t>(id); }
    // The object's class is the given class or one of its descendants.
    bool isInstanceOf(ClassDefinition const* classDefinition) const {
        return getDefinition()->inherits(classDefinition);
    }

private:
    int32_t mManagedObjectId = 0;
    mutable int16_t mWriteInfoId = -1;
};

} // namespace pindra::core
