#pragma once

#include "base/core/BoxedValues.h"
#include "pindra/core/AttributeDefinition.h"

namespace pindra::core {

class BoolAttributeDefinition : public AttributeDefinition {
public:
    // The default is one of the shared BoolObject values, or null for none.
    BoolAttributeDefinition(base::core::String const& name, int32_t id, bool transient,
                            base::core::BoolObject* defaultValue)
        : AttributeDefinition(name, id, transient), mDefaultValue(defaultValue) {}

    // Generated: the field access.
    virtual void initValue(ModelObject* object, bool value) const = 0;
    virtual bool getBoolValue(ModelObject const* object) const = 0;
    // The local change; stops the process unless a generated subclass overrides it.
    virtual void setBoolValue(ModelObject* object, bool value) const;
    // The change from the peer; stops the process unless a generated subclass overrides it.
    virtual void doSetValue(ModelObject* object, bool value) const;

    base::core::BoolObject* getDefaultValue() const noexcept { return mDefaultValue.get(); }
    bool hasADefaultValue() const override { return mDefaultValue != nullptr; }
    pindra::io::TypeIdentifier* getTypeIdentifier() const override;
    Type* getType() const override;
    // One of the two shared objects.
    base::core::Object* getValue(ModelObject const* object) const override;
    // Takes a BoolObject.
    void setValue(ModelObject* object, base::core::Object* value) const override;
    // False without a default.
    bool isAtDefaultValue(ModelObject const* object) const override;
    // The default, or false without one.
    void initWithDefaultInitialValue(ModelObject* object) const override;
    void initFromClone(ModelObject* copy, ModelObject const* source, CloneInformation* cloneInformation,
                       ModelObject const* cloneRoot) const override;
    void readIntoObject(pindra::io::ObjectInput* input, ReadOptions* options, ReadInfo* readInfo,
                        pindra::io::TypeIdentifier* type, ModelObject* object) const override;
    void writeValue(ModelObject const* object, WriteOptions* options, pindra::io::ObjectOutput* output,
                    WriteInfo* writeInfo) const override;

private:
    base::core::SmartPtr<base::core::BoolObject> const mDefaultValue;
};

} // namespace pindra::core
