#pragma once

#include "pindra/core/OneToManyRelationshipDefinition.h"
#include "pindra/core/Relationship.h"

namespace pindra::values {
class ValueChangedListener;
} // namespace pindra::values

namespace pindra::core {

// The embedded value of a one-to-many relationship; every operation forwards to the definition with
// the owner.
class OneToManyRelationship : public Relationship {
public:
    // Both null: the storage class calls init.
    OneToManyRelationship() noexcept : Relationship(nullptr) {}
    OneToManyRelationship(ModelObject const* owner, OneToManyRelationshipDefinition const* definition) noexcept
        : Relationship(owner), mDefinition(const_cast<OneToManyRelationshipDefinition*>(definition)) {}

    // Sets both pointers of a value embedded in its owner, and pins it: its count never returns to 0,
    // since the owner, not a smart pointer, ends its life.
    void init(ModelObject const* owner, OneToManyRelationshipDefinition const* definition) noexcept;

    OneToManyRelationshipDefinition* getDefinition() const override { return mDefinition; }
    // A new base::core::Vector of counted references to the items, for the caller's smart pointer.
    virtual base::core::Object* getValue() const { return mDefinition->getValue(getParent()); }
    uint64_t getCount() const override { return mDefinition->getCount(getParent()); }
    ModelObject* getItemAt(uint64_t index) const override { return mDefinition->getValueAt(getParent(), index); }
    int64_t indexOf(ModelObject const* object) const override { return mDefinition->indexOf(getParent(), object); }
    // A list has no single value: these three stop the process.
    virtual void setValue(base::core::Object* value) const;
    virtual void addListener(pindra::values::ValueChangedListener* listener) const;
    virtual void removeListener(pindra::values::ValueChangedListener* listener) const;
    virtual void addListValueListener(pindra::values::ListValueListener* listener) const {
        mDefinition->addListener(getParent(), listener);
    }
    virtual void removeListValueListener(pindra::values::ListValueListener* listener) const {
        mDefinition->removeListener(getParent(), listener);
    }
    virtual bool isListObservable() const { return mDefinition->isObservable(); }

private:
    // Definitions live as long as the model.
    OneToManyRelationshipDefinition* mDefinition = nullptr;
};

} // namespace pindra::core
