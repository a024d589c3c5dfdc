#pragma once

#include "pindra/core/Definition.h"

namespace pindra::core {

class Type;

// A definition that can name its type. Shared types come back as they are; types made for the call
// (operations, relationships) come back with count 0, for the caller's smart pointer.
class DefinitionWithType : public Definition {
public:
    explicit DefinitionWithType(base::core::String const& name) : Definition(name) {}

    virtual Type* getType() const = 0;
};

} // namespace pindra::core
