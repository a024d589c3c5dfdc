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

// The file is no plug-in of the standard it was taken for.
class NotAPluginException : public PluginException {
public:
    NotAPluginException() : PluginException(base::core::String("Not a plug-in file")) {}
    QUENDA_EXCEPTION_CLONE(NotAPluginException)
};

// A module built for another architecture (a 32-bit module in a 64-bit host).
class WrongPluginArchitectureException : public PluginException {
public:
    WrongPluginArchitectureException() : PluginException(base::core::String("Wrong architecture")) {}
    QUENDA_EXCEPTION_CLONE(WrongPluginArchitectureException)
};
