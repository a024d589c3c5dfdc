#pragma once

#include "base/core/Object.h"

namespace pindra::core {

class ModelObject;
class OneToManyRelationship;
class OneToOneRelationship;

// Hears, before they happen, the structural changes of the relationships of the object it is added to
// and of everything below it (ModelObject::addModelChangeListener). The object manager's own listener
// is the one implementation; it runs on the manager's thread.
class ModelChangeListener : public base::core::Object {
public:
    virtual void aboutToChangeOneToOneRelationship(OneToOneRelationship* relationship, ModelObject* newValue,
                                                   bool deleted) = 0;
    virtual void aboutToInsertItem(OneToManyRelationship* relationship, ModelObject* item, unsigned long index) = 0;
    virtual void aboutToRemoveItem(OneToManyRelationship* relationship, ModelObject* item, unsigned long index,
                                   bool deleted) = 0;
    virtual void aboutToRemoveAllItems(OneToManyRelationship* relationship) = 0;
};

} // namespace pindra::core
