#pragma once

#include "base/core/Exception.h"

namespace pindra::core {

class Assertion;
class ModelObject;

// An object broke an invariant of its class. The copy shares both references.
class InvariantFailedException : public base::core::Exception {
public:
    // "Invariant failed". Takes a reference on the object and on the invariant (either may be null).
    InvariantFailedException(ModelObject const* object, Assertion* invariant);
    InvariantFailedException(InvariantFailedException const& other);
    ~InvariantFailedException() override;
    QUENDA_EXCEPTION_CLONE(InvariantFailedException)

    ModelObject* getModelObject() const;
    Assertion* getInvariant() const;

private:
    base::core::SmartPtr<ModelObject> mObject;
    base::core::SmartPtr<Assertion> mInvariant;
};

} // namespace pindra::core
