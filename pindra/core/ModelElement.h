#pragma once

#include "base/core/Object.h"

namespace pindra::core {

class ClassDefinition;
class Definition;
class ModelObject;
class ModelPath;
class ModuleDefinition;

// Anything that sits at a place in a model tree and has a definition: model objects and the value
// holders of their members.
class ModelElement : public base::core::Object {
public:
    virtual bool isSameAs(ModelElement const* other) const { return other == this; }
    // For a model object its ClassDefinition, for a member value its MemberDefinition.
    virtual Definition* getDefinition() const = 0;
    // The model object above this element: the holder of an object's parent relationship, the owner of
    // a member value. Null at the root of a tree.
    virtual ModelObject* getParent() const = 0;
    virtual base::core::SmartPtr<ModelPath> getPath() const = 0;
    virtual base::core::SmartPtr<ModelPath> getPath(ModelObject const* ancestor) const = 0;
    virtual void checkInvariant() const {}

    // The last element reached by following getParent; the element itself when it has no parent.
    ModelElement* getRoot() const;
    // The nearest proper ancestor whose class is or inherits the given class; never the element itself.
    ModelObject* getAncestorOfType(ClassDefinition const* classDefinition) const;
    bool hasAncestorOfType(ClassDefinition const* classDefinition) const {
        return getAncestorOfType(classDefinition) != nullptr;
    }
    // Whether the object is one of the proper ancestors.
    bool hasAncestor(ModelObject const* ancestor) const;
    ModuleDefinition* getModuleDefinition() const;
};

} // namespace pindra::core
