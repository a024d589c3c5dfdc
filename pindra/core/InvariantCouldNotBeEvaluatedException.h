#pragma once

#include "pindra/core/ExpressionEvaluationException.h"
#include "pindra/core/InvariantFailedException.h"

namespace pindra::core {

// An invariant of an object's class raised an evaluation error instead of giving a result. The
// evaluation error is the cause; the copy shares it.
class InvariantCouldNotBeEvaluatedException : public InvariantFailedException {
public:
    // "Invariant failed". The cause (may be null) is copied once: the thrown original does not outlive
    // the handler that caught it.
    InvariantCouldNotBeEvaluatedException(ModelObject const* object, Assertion* invariant,
                                          ExpressionEvaluationException const* cause);
    InvariantCouldNotBeEvaluatedException(InvariantCouldNotBeEvaluatedException const& other);
    ~InvariantCouldNotBeEvaluatedException() override;
    QUENDA_EXCEPTION_CLONE(InvariantCouldNotBeEvaluatedException)

    ExpressionEvaluationException const* getCause() const { return mCause.get(); }

private:
    base::core::SmartPtr<ExpressionEvaluationException> mCause;
};

} // namespace pindra::core
