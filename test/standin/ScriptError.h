// A line of the stand-in's script that cannot be carried out; the message names what is wrong.
#pragma once

#include "base/core/Exception.h"

#include <string>

namespace standin {

class ScriptError : public base::core::Exception {
public:
    explicit ScriptError(std::string const& message) : Exception(base::core::String(message)) {}
    QUENDA_EXCEPTION_CLONE(ScriptError)
};

} // namespace standin
