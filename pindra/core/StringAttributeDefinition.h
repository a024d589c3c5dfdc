#pragma once

#include "pindra/core/AttributeDefinition.h"

namespace pindra::core {

class StringAttributeDefinition : public AttributeDefinition {
public:
    // The lengths are counted in code points; they are widened with sign extension.
    StringAttributeDefinition(base::core::String const& name, int32_t id, bool transient, bool hasDefault,
                              base::core::String const& defaultValue, base::core::String const& contentType,
                              int32_t minLength, int32_t maxLength);

    virtual base::core::String getDefaultValue() const { return mDefaultValue; }
    // Only stored and handed out.
    virtual base::core::String getContentType() const { return mContentType; }
    virtual uint64_t getMinLength() const { return mMinLength; }
    virtual uint64_t getMaxLength() const { return mMaxLength; }
    // The local change; stops the process unless a generated subclass overrides it.
    virtual void setStringValue(ModelObject* object, base::core::String const& value) const;
    // The change from the peer; stops the process unless a generated subclass overrides it.
    virtual void doSetValue(ModelObject* object, base::core::String const& value) const;
    // Generated: the field access.
    virtual base::core::String getStringValue(ModelObject const* object) const = 0;
    virtual void initValue(ModelObject* object, base::core::String const& value) const = 0;
    // initValue with a value the caller gives up: the generated classes move it into the field, so no
    // count changes; otherwise it is copied.
    virtual void moveInitValue(ModelObject* object, base::core::String&& value) const { initValue(object, value); }

    // The has-default flag, not a test of the string.
    bool hasADefaultValue() const override { return mHasDefault; }
    pindra::io::TypeIdentifier* getTypeIdentifier() const override;
    Type* getType() const override;
    // A new base::core::Value<base::core::String>.
    base::core::Object* getValue(ModelObject const* object) const override;
    // Takes a base::core::Value<base::core::String>.
    void setValue(ModelObject* object, base::core::Object* value) const override;
    bool isAtDefaultValue(ModelObject const* object) const override;
    // The stored default string, whatever the flag.
    void initWithDefaultInitialValue(ModelObject* object) const override;
    void initFromClone(ModelObject* copy, ModelObject const* source, CloneInformation* cloneInformation,
                       ModelObject const* cloneRoot) const override;
    // Throws StringTooShortException or StringTooLongException, and stores nothing, outside the limits.
    void readIntoObject(pindra::io::ObjectInput* input, ReadOptions* options, ReadInfo* readInfo,
                        pindra::io::TypeIdentifier* type, ModelObject* object) const override;
    void writeValue(ModelObject const* object, WriteOptions* options, pindra::io::ObjectOutput* output,
                    WriteInfo* writeInfo) const override;
    void checkInvariant(ModelObject const* object) const override;

private:
    bool const mHasDefault;
    base::core::String const mDefaultValue;
    base::core::String const mContentType;
    uint64_t const mMinLength;
    uint64_t const mMaxLength;
};

} // namespace pindra::core
