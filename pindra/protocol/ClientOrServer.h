#pragma once

#include "pindra/core/ObjectIdMap.h"

namespace pindra::core {
class Model;
class ModelObject;
class ReadOptions;
class WriteOptions;
} // namespace pindra::core

namespace pindra::protocol {

// One end of a model connection, as the protocol messages and values see it: they find objects by id
// through it, read embedded object data with its model and options, and ask it whether an object may
// travel as a reference by id.
class ClientOrServer : public pindra::core::ObjectIdMap {
public:
    virtual pindra::core::ReadOptions* getReadOptions() const = 0;
    virtual pindra::core::WriteOptions* getWriteOptions() const = 0;
    virtual pindra::core::Model* getModel() const = 0;
    virtual bool objectBelongsToHierarchy(pindra::core::ModelObject* object) const = 0;
};

} // namespace pindra::protocol
