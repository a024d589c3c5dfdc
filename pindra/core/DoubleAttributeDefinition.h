#pragma once

#include "pindra/core/RealAttributeDefinition.h"

namespace pindra::core {

class DoubleAttributeDefinition : public RealAttributeDefinition {
public:
    // Takes a reference on each box that is not null.
    DoubleAttributeDefinition(base::core::String const& name, int32_t id, bool transient, base::core::Double* defaultValue,
                          base::core::Double* minValue, base::core::Double* maxValue)
        : RealAttributeDefinition(name, id, transient, defaultValue, minValue, maxValue) {}

    // Generated: the field access.
    virtual double getDoubleValue(ModelObject const* object) const = 0;
    virtual void initValue(ModelObject* object, double value) const = 0;
    // The local change; stops the process unless a generated subclass overrides it.
    virtual void setDoubleValue(ModelObject* object, double value) const;
    // The change from the peer; stops the process unless a generated subclass overrides it.
    virtual void doSetValue(ModelObject* object, double value) const;

    pindra::io::TypeIdentifier* getTypeIdentifier() const override;
    Type* getType() const override;
    // A new base::core::Double box.
    base::core::Object* getValue(ModelObject const* object) const override;
    // Any number, converted as its Double value.
    void setValue(ModelObject* object, base::core::Object* value) const override;
    // Compared with the default as doubles; false without a default.
    bool isAtDefaultValue(ModelObject const* object) const override;
    // The default, or 0.0 without one.
    void initWithDefaultInitialValue(ModelObject* object) const override;
    void initFromClone(ModelObject* copy, ModelObject const* source, CloneInformation* cloneInformation,
                       ModelObject const* cloneRoot) const override;
    // Throws ValueOutOfRangeException, and stores nothing, for a value outside the bounds.
    void readIntoObject(pindra::io::ObjectInput* input, ReadOptions* options, ReadInfo* readInfo,
                        pindra::io::TypeIdentifier* type, ModelObject* object) const override;
    void writeValue(ModelObject const* object, WriteOptions* options, pindra::io::ObjectOutput* output,
                    WriteInfo* writeInfo) const override;
    void checkInvariant(ModelObject const* object) const override;

private:
    double bound(base::core::Number const* box) const;
};

} // namespace pindra::core
