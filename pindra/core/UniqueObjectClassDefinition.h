#pragma once

#include "pindra/core/ObjectClassDefinition.h"
#include "pindra/core/UUIDAttributeDefinition.h"

namespace pindra::core {

// The class definition of the core class "unique_object": objects with a UUID (see UniqueObject).
class UniqueObjectClassDefinition : public ObjectClassDefinition {
public:
    class UUIDAttributeDefinition;

    // "unique_object", 11.
    UniqueObjectClassDefinition();
    UniqueObjectClassDefinition(base::core::String const& name, int32_t id);
    ~UniqueObjectClassDefinition() override;

    // The core module's "object" class.
    void initParentClass() override;
    // The object class's members, then "UUID".
    void addMembers() override;
    // Null until addMembers has run.
    virtual UUIDAttributeDefinition* getUUIDAttributeDefinition() const;

private:
    base::core::SmartPtr<UUIDAttributeDefinition> mUUIDAttributeDefinition;
};

// "UUID" (15, not transient): read and stored through the unique object's own accessors.
class UniqueObjectClassDefinition::UUIDAttributeDefinition : public pindra::core::UUIDAttributeDefinition {
public:
    UUIDAttributeDefinition();

    base::core::UUID getUUIDValue(ModelObject const* object) const override;
    void initValue(ModelObject* object, base::core::UUID const& value) const override;
    base::core::SmartPtr<Member> getMember(ModelObject const* object) const override;
    // The core module's "unique_object" class.
    ClassDefinition* getDeclaringClass() const override;
};

} // namespace pindra::core
