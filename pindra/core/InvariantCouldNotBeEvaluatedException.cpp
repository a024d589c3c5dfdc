#include "pindra/core/InvariantCouldNotBeEvaluatedException.h"

#include "pindra/core/Assertion.h"
#include "pindra/core/ModelObject.h"

namespace pindra::core {

InvariantCouldNotBeEvaluatedException::InvariantCouldNotBeEvaluatedException(ModelObject const* object,
                                                                             Assertion* invariant,
                                                                             ExpressionEvaluationException const* cause)
    : InvariantFailedException(object, invariant), mCause(cause ? cause->clone() : nullptr) {}

InvariantCouldNotBeEvaluatedException::InvariantCouldNotBeEvaluatedException(
    InvariantCouldNotBeEvaluatedException const& other) = default;

InvariantCouldNotBeEvaluatedException::~InvariantCouldNotBeEvaluatedException() = default;

} // namespace pindra::core
