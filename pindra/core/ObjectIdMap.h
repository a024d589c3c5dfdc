#pragma once

#include "base/core/Object.h"

#include <cstdint>

namespace pindra::core {

class ModelObject;

// Finds the objects of a tree by their managed object id. The object manager is one; so are the
// protocol's client and server ends.
class ObjectIdMap : public base::core::Object {
public:
    // Null when no object has the id.
    virtual ModelObject* getObjectWithId(int32_t id) const = 0;
};

} // namespace pindra::core
