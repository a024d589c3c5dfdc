// The error of plug-in hosting: a module that does not load, an instance that cannot be created, an
// error answer of a plug-in host. Pipe and process failures stay IOExceptions.
#pragma once

#include "base/core/Exception.h"

class PluginException : public base::core::Exception {
public:
    explicit PluginException(base::core::String const& message, base::core::Exception const* cause = nullptr)
        : Exception(message, cause) {}
    QUENDA_EXCEPTION_CLONE(PluginException)
};
