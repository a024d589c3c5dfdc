#pragma once

#include "pindra/core/MemberDefinition.h"
#include "pindra/io/PropertyIdentifier.h"

namespace pindra::io {
class ObjectInput;
class ObjectOutput;
class TypeIdentifier;
} // namespace pindra::io

namespace pindra::core {

class CloneInformation;
class ReadInfo;
class ReadOptions;
class WriteInfo;
class WriteOptions;

// A member that is written, read and cloned with its object: an attribute or a relationship.
class PropertyDefinition : public MemberDefinition {
public:
    PropertyDefinition(base::core::String const& name, int32_t id, bool transient)
        : MemberDefinition(name, id), mTransient(transient), mPropertyIdentifier(name, id) {}

    virtual bool isOneToOneRelationshipDefinition() const { return false; }
    // The identifier with which values of this property are written.
    virtual pindra::io::TypeIdentifier* getTypeIdentifier() const = 0;
    // The value as an object: a new box with count 0, or a shared object, for the caller's smart pointer.
    virtual base::core::Object* getValue(ModelObject const* object) const = 0;
    virtual bool isTransient() const { return mTransient; }
    virtual bool isRequired() const = 0;
    virtual bool hasADefaultValue() const = 0;
    virtual bool isAtDefaultValue(ModelObject const* object) const = 0;
    virtual void initWithDefaultInitialValue(ModelObject* object) const = 0;
    virtual void initFromClone(ModelObject* copy, ModelObject const* source, CloneInformation* cloneInformation,
                               ModelObject const* cloneRoot) const = 0;
    // Reads one value announced as `type`, checks it and stores it without running any hook.
    virtual void readIntoObject(pindra::io::ObjectInput* input, ReadOptions* options, ReadInfo* readInfo,
                                pindra::io::TypeIdentifier* type, ModelObject* object) const = 0;
    // The property header, writeValue, the property end.
    virtual void write(ModelObject const* object, WriteOptions* options, pindra::io::ObjectOutput* output,
                       WriteInfo* writeInfo) const;
    virtual void writeValue(ModelObject const* object, WriteOptions* options, pindra::io::ObjectOutput* output,
                            WriteInfo* writeInfo) const = 0;
    // Runs the invariant check of the member's value holder.
    virtual void checkInvariant(ModelObject const* object) const;

    // The same name and id as one pair.
    pindra::io::PropertyIdentifier const& getPropertyIdentifier() const noexcept { return mPropertyIdentifier; }

private:
    bool const mTransient;
    pindra::io::PropertyIdentifier const mPropertyIdentifier;
};

} // namespace pindra::core
