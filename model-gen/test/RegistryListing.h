// The registry of one module as the model holds it, in the text that `generate.py --registry` prints
// from the schema: classes in registration order with every member, then the enumerations with their
// values in definition order.
#pragma once

#include "pindra/core/ModuleDefinition.h"

#include <string>

namespace modeltest {

std::string registryListing(pindra::core::ModuleDefinition const* module);

} // namespace modeltest
