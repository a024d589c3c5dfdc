#pragma once

#include "pindra/core/AttributeDefinition.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace pindra::core {

// An attribute whose value is a whole array of bytes: a std::vector field of the object that the
// generated subclass hands out, read into, written from and cloned in place. No limits; without a
// declared default an array that is not transient is required, with one (the empty array too) a stream
// may leave it out and the object gets the default.
class ByteArrayAttributeDefinition : public AttributeDefinition {
public:
    ByteArrayAttributeDefinition(base::core::String const& name, int32_t id, bool transient)
        : AttributeDefinition(name, id, transient) {}
    ByteArrayAttributeDefinition(base::core::String const& name, int32_t id, bool transient,
                                 std::vector<unsigned char> defaultValue)
        : AttributeDefinition(name, id, transient), mHasDefault(true), mDefault(std::move(defaultValue)) {}

    pindra::io::TypeIdentifier* getTypeIdentifier() const override;
    Type* getType() const override;
    // A new base::core::Vector<unsigned char> holding a copy of the field.
    base::core::Object* getValue(ModelObject const* object) const override;
    // Takes a base::core::Vector<unsigned char> and hands its vector to setByteArrayValue.
    void setValue(ModelObject* object, base::core::Object* value) const override;
    bool hasADefaultValue() const override { return mHasDefault; }
    bool isAtDefaultValue(ModelObject const* object) const override;
    // The declared default; without one the field keeps what the object's constructor gave it.
    void initWithDefaultInitialValue(ModelObject* object) const override;
    std::vector<unsigned char> const& getDefaultValue() const { return mDefault; }
    void initFromClone(ModelObject* copy, ModelObject const* source, CloneInformation* cloneInformation,
                       ModelObject const* cloneRoot) const override;
    // Appends the elements read to the field; no check and no hook.
    void readIntoObject(pindra::io::ObjectInput* input, ReadOptions* options, ReadInfo* readInfo,
                        pindra::io::TypeIdentifier* type, ModelObject* object) const override;
    void writeValue(ModelObject const* object, WriteOptions* options, pindra::io::ObjectOutput* output,
                    WriteInfo* writeInfo) const override;

    // The local change; stops the process unless a generated subclass overrides it.
    virtual void setByteArrayValue(ModelObject* object, std::vector<unsigned char> const& value) const;
    // The change from the peer; stops the process unless a generated subclass overrides it.
    virtual void doSetByteArrayValue(ModelObject* object, std::vector<unsigned char> const& value) const;
    // Generated: the object's field.
    virtual std::vector<unsigned char>* getFieldPointer(ModelObject const* object) const = 0;

private:
    bool const mHasDefault = false;
    std::vector<unsigned char> const mDefault;
};

} // namespace pindra::core
