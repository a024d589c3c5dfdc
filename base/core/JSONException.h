#pragma once

#include "base/core/Exception.h"

namespace base::json_scanner {

// The root of the errors of the JSON text layer; concrete errors derive from it.
class JSONException : public base::core::Exception {
public:
    explicit JSONException(base::core::String const& message, base::core::Exception const* cause = nullptr)
        : base::core::Exception(message, cause) {}
};

} // namespace base::json_scanner
