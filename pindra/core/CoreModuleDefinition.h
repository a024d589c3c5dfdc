#pragma once

#include "pindra/core/ModuleDefinition.h"
#include "pindra/core/ObjectClassDefinition.h"
#include "pindra/core/UniqueObjectClassDefinition.h"

namespace pindra::core {

// The module "core" that every model contains: the root classes "object" and "unique_object".
// Complete when its constructor returns.
class CoreModuleDefinition : public ModuleDefinition {
public:
    static constexpr char MODULE_NAME[] = "core";
    static constexpr char OBJECT_CLASS_NAME[] = "object";
    static constexpr int32_t OBJECT_CLASS_ID = 10;
    static constexpr char UNIQUE_OBJECT_CLASS_NAME[] = "unique_object";
    static constexpr int32_t UNIQUE_OBJECT_CLASS_ID = 11;
    static constexpr char OBJECT_ID_ATTRIBUTE_NAME[] = "managed_object_ID";
    static constexpr int32_t OBJECT_ID_ATTRIBUTE_ID = 14;
    static constexpr char UNIQUE_OBJECT_UUID_ATTRIBUTE_NAME[] = "UUID";
    static constexpr int32_t UNIQUE_OBJECT_UUID_ATTRIBUTE_ID = 15;

    CoreModuleDefinition();
    ~CoreModuleDefinition() override;

    virtual ObjectClassDefinition* getObjectClassDefinition() const { return mObjectClassDefinition.get(); }
    virtual UniqueObjectClassDefinition* getUniqueObjectClassDefinition() const {
        return mUniqueObjectClassDefinition.get();
    }

private:
    base::core::SmartPtr<ObjectClassDefinition> mObjectClassDefinition;
    base::core::SmartPtr<UniqueObjectClassDefinition> mUniqueObjectClassDefinition;
};

} // namespace pindra::core
