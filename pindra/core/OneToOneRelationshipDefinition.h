#pragma once

#include "pindra/core/RelationshipDefinition.h"

namespace pindra::values {
class ValueChangedListener;
} // namespace pindra::values

namespace pindra::core {

// A relationship that holds at most one object. The generated subclass supplies getToClass,
// getDeclaringClass, getMember (the owner's embedded OneToOneRelationship), getValue and
// getFieldPointer.
class OneToOneRelationshipDefinition : public RelationshipDefinition {
public:
    // The relationship may be empty exactly when `optional` is set.
    OneToOneRelationshipDefinition(base::core::String const& name, int32_t id, Ownership* ownership,
                                   base::core::String const& role, bool transient, bool optional)
        : RelationshipDefinition(name, id, ownership, role, transient), mOptional(optional) {}

    bool isOneToOneRelationshipDefinition() const override { return true; }
    // Not supported: the compact-binary input announces each value by its marker instead. Raises the
    // assertion "Unsupported operation" once and returns null.
    pindra::io::TypeIdentifier* getTypeIdentifier() const override;
    // A new value type over the target class's type, for the caller's smart pointer.
    Type* getType() const override;
    // Generated: the object held, or null.
    base::core::Object* getValue(ModelObject const* object) const override = 0;
    bool isRequired() const override { return !mOptional; }
    bool hasADefaultValue() const override { return mOptional; }
    bool isAtDefaultValue(ModelObject const* object) const override { return getValue(object) == nullptr; }
    void initWithDefaultInitialValue(ModelObject*) const override {}
    // A strong value is cloned deeply; a shared or weak one becomes the copy already made of it, is left
    // unset when it is an ancestor of the clone root, and is cloned deeply otherwise.
    void initFromClone(ModelObject* copy, ModelObject const* source, CloneInformation* cloneInformation,
                       ModelObject const* cloneRoot) const override;
    // A null, an object, an external reference or an object reference; NullValueNotAllowedException for
    // a null when the relationship is not optional.
    void readIntoObject(pindra::io::ObjectInput* input, ReadOptions* options, ReadInfo* readInfo,
                        pindra::io::TypeIdentifier* type, ModelObject* object) const override;
    void writeValue(ModelObject const* object, WriteOptions* options, pindra::io::ObjectOutput* output,
                    WriteInfo* writeInfo) const override;
    uint64_t getMinCount() const override { return mOptional ? 0 : 1; }
    bool hasMaxCount() const override { return true; }
    uint64_t getMaxCount() const override { return 1; }
    // 1 for a required relationship, without looking at the value; else whether a value is held.
    uint64_t getCount(ModelObject const* object) const override;
    // The value; the index is ignored.
    ModelObject* getValueAt(ModelObject const* object, uint64_t index) const override;
    void listValues(ModelObject const* object, std::vector<ModelObject*>& values, bool flag) const override;
    void releaseValues(ModelObject* object) const override;
    // Generated: the address of the field: a ModelObject* for a weak relationship, a
    // base::core::SmartPtr<ModelObject> otherwise.
    virtual void* getFieldPointer(ModelObject const* object) const = 0;
    // Generated definitions answer false where the relationship cannot be observed or set.
    virtual bool isObservable() const { return true; }
    virtual bool isSettable() const { return true; }
    // The base stops the process ("<name> is not observable"); generated definitions that support
    // listeners override both.
    virtual void addListener(ModelObject* object, pindra::values::ValueChangedListener* listener) const;
    virtual void removeListener(ModelObject* object, pindra::values::ValueChangedListener* listener) const;
    // The local change (setValue) and the change from the peer (doSetValue, through the owner's
    // generated setter). The base stops the process ("<name> is not settable").
    virtual void setValue(ModelObject* object, base::core::Object* value) const;
    virtual void doSetValue(ModelObject* object, base::core::Object* value) const;

    bool isOptional() const noexcept { return mOptional; }
    // Stores a value while reading or cloning, without hooks; a strong value's parent relationship
    // becomes the owner's relationship value. Null changes nothing.
    void initValue(ModelObject* object, ModelObject* value) const;

private:
    ModelObject* heldObject(ModelObject const* object) const;

    bool const mOptional;
};

} // namespace pindra::core
