// One end of a model connection for the protocol tests: a map of objects by id, a model for enumerations
// and embedded object data, the default options, and a switch for "does this object travel by id".
#pragma once

#include "pindra/core/Model.h"
#include "pindra/core/ModelObject.h"
#include "pindra/core/ReadOptions.h"
#include "pindra/core/WriteOptions.h"
#include "pindra/protocol/ClientOrServer.h"

#include <cstdint>
#include <map>

namespace protocoltest {

class TestConnectionEnd : public pindra::protocol::ClientOrServer {
public:
    pindra::core::ModelObject* getObjectWithId(int32_t id) const override {
        auto found = objects.find(id);
        return found == objects.end() ? nullptr : found->second;
    }
    pindra::core::ReadOptions* getReadOptions() const override {
        return pindra::core::ReadOptions::NON_TRANSIENT_PROPERTIES;
    }
    pindra::core::WriteOptions* getWriteOptions() const override { return pindra::core::WriteOptions::DEFAULT; }
    pindra::core::Model* getModel() const override { return model; }
    bool objectBelongsToHierarchy(pindra::core::ModelObject* /*object*/) const override { return inHierarchy; }

    std::map<int32_t, pindra::core::ModelObject*> objects;
    pindra::core::Model* model = nullptr;
    bool inHierarchy = true;
};

} // namespace protocoltest
