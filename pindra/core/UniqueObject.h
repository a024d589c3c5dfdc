#pragma once

#include "base/core/UUID.h"
#include "pindra/core/ModelObject.h"

namespace pindra::core {

// A model object of a class derived from the core class "unique_object": it also carries a UUID,
// which the core attribute "UUID" reads and stores through these two operations.
class UniqueObject : public ModelObject {
public:
    virtual base::core::UUID getUUID() const = 0;
    virtual void setUUID(base::core::UUID const& uuid) = 0;
};

} // namespace pindra::core
