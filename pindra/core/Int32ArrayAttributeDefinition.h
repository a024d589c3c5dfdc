#pragma once

#include "pindra/core/AttributeDefinition.h"

#include <cstdint>
#include <vector>

namespace pindra::core {

// An attribute whose value is a whole array of signed 32-bit integers: a std::vector field of the object that the
// generated subclass hands out, read into, written from and cloned in place. Arrays have no default
// and no limits, so every array that is not transient is required and always written.
class Int32ArrayAttributeDefinition : public AttributeDefinition {
public:
    Int32ArrayAttributeDefinition(base::core::String const& name, int32_t id, bool transient)
        : AttributeDefinition(name, id, transient) {}

    pindra::io::TypeIdentifier* getTypeIdentifier() const override;
    Type* getType() const override;
    // A new base::core::Vector<int32_t> holding a copy of the field.
    base::core::Object* getValue(ModelObject const* object) const override;
    // Takes a base::core::Vector<int32_t> and hands its vector to setInt32ArrayValue.
    void setValue(ModelObject* object, base::core::Object* value) const override;
    bool hasADefaultValue() const override { return false; }
    bool isAtDefaultValue(ModelObject const*) const override { return false; }
    // The field keeps what the object's constructor gave it.
    void initWithDefaultInitialValue(ModelObject*) const override {}
    void initFromClone(ModelObject* copy, ModelObject const* source, CloneInformation* cloneInformation,
                       ModelObject const* cloneRoot) const override;
    // Appends the elements read to the field; no check and no hook.
    void readIntoObject(pindra::io::ObjectInput* input, ReadOptions* options, ReadInfo* readInfo,
                        pindra::io::TypeIdentifier* type, ModelObject* object) const override;
    void writeValue(ModelObject const* object, WriteOptions* options, pindra::io::ObjectOutput* output,
                    WriteInfo* writeInfo) const override;

    // The local change; stops the process unless a generated subclass overrides it.
    virtual void setInt32ArrayValue(ModelObject* object, std::vector<int32_t> const& value) const;
    // The change from the peer; stops the process unless a generated subclass overrides it.
    virtual void doSetInt32ArrayValue(ModelObject* object, std::vector<int32_t> const& value) const;
    // Generated: the object's field.
    virtual std::vector<int32_t>* getFieldPointer(ModelObject const* object) const = 0;
};

} // namespace pindra::core
