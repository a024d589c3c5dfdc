#pragma once

#include "pindra/core/OneToOneRelationshipDefinition.h"
#include "pindra/core/Relationship.h"

namespace pindra::core {

// The embedded value of a one-to-one relationship; every operation forwards to the definition with
// the owner.
class OneToOneRelationship : public Relationship {
public:
    // Both null: the storage class calls init.
    OneToOneRelationship() noexcept : Relationship(nullptr) {}
    OneToOneRelationship(ModelObject const* owner, OneToOneRelationshipDefinition const* definition) noexcept
        : Relationship(owner), mDefinition(const_cast<OneToOneRelationshipDefinition*>(definition)) {}

    // Sets both pointers of a value embedded in its owner, and pins it: its count never returns to 0,
    // since the owner, not a smart pointer, ends its life.
    void init(ModelObject const* owner, OneToOneRelationshipDefinition const* definition) noexcept;

    OneToOneRelationshipDefinition* getDefinition() const override { return mDefinition; }
    // A OneToOneRelationshipPath: its lookup gives this member, not the object held.
    base::core::SmartPtr<ModelPath> getPath() const override;
    base::core::SmartPtr<ModelPath> getPath(ModelObject const* relativeTo) const override;
    // The object held, or null.
    virtual ModelObject* getValue() const;
    // Whether an object is held.
    uint64_t getCount() const override { return getValue() ? 1 : 0; }
    ModelObject* getItemAt(uint64_t index) const override { return mDefinition->getValueAt(getParent(), index); }
    int64_t indexOf(ModelObject const*) const override { return 0; }
    virtual void setValue(base::core::Object* value) const { mDefinition->setValue(getParent(), value); }
    virtual void doSetValue(ModelObject* value) const;
    virtual void addListener(pindra::values::ValueChangedListener* listener) const {
        mDefinition->addListener(getParent(), listener);
    }
    virtual void removeListener(pindra::values::ValueChangedListener* listener) const {
        mDefinition->removeListener(getParent(), listener);
    }
    virtual bool isSettable() const { return mDefinition->isSettable(); }
    virtual bool isObservable() const { return mDefinition->isObservable(); }

private:
    // Definitions live as long as the model.
    OneToOneRelationshipDefinition* mDefinition = nullptr;
};

} // namespace pindra::core
