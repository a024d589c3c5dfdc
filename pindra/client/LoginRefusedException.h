#pragma once

#include "base/core/Exception.h"

namespace pindra::client {

// A login the application answered with a refusal; the message is its reason, possibly empty.
class LoginRefusedException : public base::core::IOException {
public:
    explicit LoginRefusedException(base::core::String const& reason, base::core::Exception const* cause = nullptr)
        : IOException(reason, cause) {}
    QUENDA_EXCEPTION_CLONE(LoginRefusedException)
};

// A synchronous call that did not get a value: the application answered with an error value, or the
// connection broke or the client shut down while the call waited.
class SynchronousCallFailedException : public base::core::IOException {
public:
    explicit SynchronousCallFailedException(base::core::String const& message) : IOException(message) {}
    QUENDA_EXCEPTION_CLONE(SynchronousCallFailedException)
};

} // namespace pindra::client
