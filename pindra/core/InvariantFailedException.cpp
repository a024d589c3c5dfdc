#include "pindra/core/InvariantFailedException.h"

#include "pindra/core/Assertion.h"
#include "pindra/core/ModelObject.h"

namespace pindra::core {

InvariantFailedException::InvariantFailedException(ModelObject const* object, Assertion* invariant)
    : Exception(base::core::String("Invariant failed"), nullptr), mObject(const_cast<ModelObject*>(object)),
      mInvariant(invariant) {}

InvariantFailedException::InvariantFailedException(InvariantFailedException const& other) = default;

InvariantFailedException::~InvariantFailedException() = default;

ModelObject* InvariantFailedException::getModelObject() const {
    return mObject.get();
}

Assertion* InvariantFailedException::getInvariant() const {
    return mInvariant.get();
}

} // namespace pindra::core
