// What the model tests share: one model per test process with the modules registered, and text forms.
#pragma once

#include "base/core/String.h"
#include "pindra/core/Model.h"

#include <string>

namespace modeltest {

inline std::string text(base::core::String const& value) {
    return value.getStdString();
}

// The process's model: created on the first call, which registers the engine-configuration module (and
// with it every module it depends on), the common-atoms module and the generator's test module.
pindra::core::Model* registeredModel();

} // namespace modeltest
