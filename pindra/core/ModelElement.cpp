#include "pindra/core/ModelElement.h"

#include "pindra/core/ModelObject.h"

namespace pindra::core {

ModelElement* ModelElement::getRoot() const {
    ModelElement const* element = this;
    while (ModelObject* parent = element->getParent())
        element = parent;
    return const_cast<ModelElement*>(element);
}

ModelObject* ModelElement::getAncestorOfType(ClassDefinition const* classDefinition) const {
    for (ModelObject* ancestor = getParent(); ancestor; ancestor = ancestor->getParent())
        if (ancestor->isInstanceOf(classDefinition))
            return ancestor;
    return nullptr;
}

bool ModelElement::hasAncestor(ModelObject const* ancestor) const {
    if (!ancestor)
        return false;
    for (ModelObject* candidate = getParent(); candidate; candidate = candidate->getParent())
        if (candidate == ancestor)
            return true;
    return false;
}

ModuleDefinition* ModelElement::getModuleDefinition() const {
    return getDefinition()->getModuleDefinition();
}

} // namespace pindra::core
