#pragma once

#include "pindra/core/DefinitionWithType.h"

#include <cstdint>
#include <vector>

namespace pindra::core {

class EnumValue;
class EnumValueDefinition;

// The run-time description of one model enumeration: its values in order. Built by its module at
// start-up, filled at once, registered and never changed afterwards; any thread reads it.
class EnumDefinition : public DefinitionWithType {
public:
    // id 0: found by name only. Enumeration ids are a number space of their own, apart from class ids.
    EnumDefinition(base::core::String const& name, int32_t id);
    ~EnumDefinition() override;

    ModuleDefinition* getModuleDefinition() const override { return mModuleDefinition; }
    // Enumeration types are not made in this system: null.
    Type* getType() const override { return mType.get(); }
    // Module name, ".", enumeration name, built on each call; the plain name before registration.
    virtual base::core::String getFullName() const;
    virtual int32_t getId() const { return mId; }
    virtual void setModuleDefinition(ModuleDefinition* module) { mModuleDefinition = module; }
    // Null, as getType.
    virtual Type* getValueType() const { return mValueType.get(); }
    virtual std::vector<base::core::SmartPtr<EnumValueDefinition>> const& getValueDefinitions() const {
        return mValueDefinitions;
    }
    virtual uint64_t getValueDefinitionCount() const { return mValueDefinitions.size(); }
    // No bounds test: the caller keeps the index below the count.
    virtual EnumValueDefinition* getValueDefinitionAt(uint64_t index) const;
    // The first value in order with that id, or null.
    virtual EnumValueDefinition* getValueDefinitionWithId(int32_t id) const;
    // The first value in order with exactly that name, or null.
    virtual EnumValueDefinition* getValueDefinitionWithName(base::core::String const& name) const;
    // Appends a new value definition for the static value; duplicates are not checked.
    virtual void addValueDefinition(EnumValue* value);

private:
    int32_t const mId;
    ModuleDefinition* mModuleDefinition = nullptr;
    base::core::SmartPtr<Type> mType;
    base::core::SmartPtr<Type> mValueType;
    std::vector<base::core::SmartPtr<EnumValueDefinition>> mValueDefinitions;
};

} // namespace pindra::core
