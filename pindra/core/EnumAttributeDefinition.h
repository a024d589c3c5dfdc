#pragma once

#include "pindra/core/AttributeDefinition.h"

namespace pindra::core {

class EnumDefinition;
class EnumValue;
class EnumValueDefinition;

// An attribute holding one value of an enumeration: the field holds a pointer to the static value,
// the encodings carry its id. The generated subclass also supplies getValue (the stored EnumValue
// itself) and, where the attribute is settable, setValue(ModelObject*, EnumValue*).
class EnumAttributeDefinition : public AttributeDefinition {
public:
    EnumAttributeDefinition(base::core::String const& name, int32_t id, bool transient)
        : AttributeDefinition(name, id, transient) {}

    // Generated: the attribute's enumeration.
    virtual EnumDefinition* getEnumDefinition() const = 0;
    // The change from the peer; stops the process unless a generated subclass overrides it.
    virtual void doSetValue(ModelObject* object, EnumValue* value) const;
    // The value definition of the default; null here, overridden where the attribute has one.
    virtual EnumValueDefinition* getDefaultValue() const { return nullptr; }
    // Generated: stores the field.
    virtual void initValue(ModelObject* object, EnumValue* value) const = 0;

    bool hasADefaultValue() const override { return getDefaultValue() != nullptr; }
    pindra::io::TypeIdentifier* getTypeIdentifier() const override;
    // The enumeration's value type.
    Type* getType() const override;
    // The stored value is the very EnumValue of the default.
    bool isAtDefaultValue(ModelObject const* object) const override;
    // The default, or without one the enumeration's first value.
    void initWithDefaultInitialValue(ModelObject* object) const override;
    void initFromClone(ModelObject* copy, ModelObject const* source, CloneInformation* cloneInformation,
                       ModelObject const* cloneRoot) const override;
    // Reads the id; throws UnknownEnumValueException, and stores nothing, for an id of no value.
    void readIntoObject(pindra::io::ObjectInput* input, ReadOptions* options, ReadInfo* readInfo,
                        pindra::io::TypeIdentifier* type, ModelObject* object) const override;
    // The stored value's id.
    void writeValue(ModelObject const* object, WriteOptions* options, pindra::io::ObjectOutput* output,
                    WriteInfo* writeInfo) const override;

private:
    EnumValue* getEnumValue(ModelObject const* object) const;
};

} // namespace pindra::core
