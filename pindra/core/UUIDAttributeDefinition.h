#pragma once

#include "base/core/UUID.h"
#include "pindra/core/AttributeDefinition.h"

namespace pindra::core {

// A UUID attribute has no default: a missing value leaves the field as it is.
class UUIDAttributeDefinition : public AttributeDefinition {
public:
    UUIDAttributeDefinition(base::core::String const& name, int32_t id, bool transient)
        : AttributeDefinition(name, id, transient) {}

    // Generated: the field access.
    virtual base::core::UUID getUUIDValue(ModelObject const* object) const = 0;
    // The local change; stops the process unless a generated subclass overrides it.
    virtual void setUUIDValue(ModelObject* object, base::core::UUID const& value) const;
    // The change from the peer; stops the process unless a generated subclass overrides it.
    virtual void doSetValue(ModelObject* object, base::core::UUID const& value) const;
    virtual void initValue(ModelObject* object, base::core::UUID const& value) const = 0;

    bool hasADefaultValue() const override { return false; }
    pindra::io::TypeIdentifier* getTypeIdentifier() const override;
    Type* getType() const override;
    // A new base::core::Value<base::core::UUID>.
    base::core::Object* getValue(ModelObject const* object) const override;
    // Takes a base::core::Value<base::core::UUID>.
    void setValue(ModelObject* object, base::core::Object* value) const override;
    bool isAtDefaultValue(ModelObject const*) const override { return false; }
    void initWithDefaultInitialValue(ModelObject*) const override {}
    void initFromClone(ModelObject* copy, ModelObject const* source, CloneInformation* cloneInformation,
                       ModelObject const* cloneRoot) const override;
    void readIntoObject(pindra::io::ObjectInput* input, ReadOptions* options, ReadInfo* readInfo,
                        pindra::io::TypeIdentifier* type, ModelObject* object) const override;
    void writeValue(ModelObject const* object, WriteOptions* options, pindra::io::ObjectOutput* output,
                    WriteInfo* writeInfo) const override;
    void checkInvariant(ModelObject const* object) const override;
};

} // namespace pindra::core
