#pragma once

#include "pindra/core/Type.h"

namespace pindra::core {

// "list<T>": the type of the items of a one-to-many relationship. Lists are covariant.
class ListType : public Type {
public:
    static base::core::String const NAME;

    // Takes a reference on the item type.
    explicit ListType(Type* item);
    ~ListType() override;

    // "list<" + the item type's name + ">".
    base::core::String asString() const override;
    // A new list type over the checked item type.
    Type* check(Model* model, ModuleDefinition* module) const override;
    bool isSubTypeOf(Type const* other) const override;
    bool isConcrete() const override { return true; }
    bool isSameTypeAs(Type const* other) const override;

    virtual Type* getItemType() const { return mItem.get(); }

private:
    base::core::SmartPtr<Type> const mItem;
};

} // namespace pindra::core
