#pragma once

#include "pindra/core/DefinitionWithType.h"

#include <cstdint>

namespace pindra::core {

class EnumDefinition;
class EnumValue;

// One value as a member of its enumeration's definition. Points to the static value without owning it.
class EnumValueDefinition : public DefinitionWithType {
public:
    // Copies the value's name; no enumeration yet.
    explicit EnumValueDefinition(EnumValue* value);

    base::core::String asString() const override { return getName(); }
    // That of its enumeration.
    ModuleDefinition* getModuleDefinition() const override;
    // Its enumeration's type.
    Type* getType() const override;
    // The value's id.
    virtual int32_t getId() const;
    virtual EnumDefinition* getEnumDefinition() const { return mEnumDefinition; }

    EnumValue* getEnumValue() const noexcept { return mEnumValue; }
    void setEnumDefinition(EnumDefinition* enumeration) noexcept { mEnumDefinition = enumeration; }

private:
    EnumValue* const mEnumValue;
    EnumDefinition* mEnumDefinition = nullptr;
};

} // namespace pindra::core
