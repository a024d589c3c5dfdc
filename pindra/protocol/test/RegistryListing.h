// The registry of one module as the model holds it, in the text that `generate.py --registry` prints
// from the schema: classes with every member, then the enumerations with their values in definition
// order. The document models list classes in registration order with each member's settable and
// reducible settings; the protocol's listing is the older, shorter form: classes by id, without those
// settings.
#pragma once

#include "pindra/core/ClassDefinition.h"
#include "pindra/core/ModuleDefinition.h"

#include <string>

namespace protocoltest {

enum class RegistryForm { Document, Protocol };

// One class's lines of the listing: its class line, then every member, inherited ones first.
std::string classListing(pindra::core::ClassDefinition const* definition, RegistryForm form = RegistryForm::Document);

std::string registryListing(pindra::core::ModuleDefinition const* module, RegistryForm form = RegistryForm::Document);

} // namespace protocoltest
