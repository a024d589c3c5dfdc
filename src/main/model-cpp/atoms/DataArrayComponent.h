// An array of floats the user edits: its node publishes it to the modular graph and hands arrays that the
// graph computed back, which the component stores and shows in the application. Object-manager thread.
#pragma once

#include "model-gen/mavro_common_atoms/DataArrayComponentBase.h"

#include <memory>

namespace mvr::common_atoms {

class DataArrayReturnSlots;

class DataArrayComponent : public DataArrayComponentBase {
public:
    DataArrayComponent();
    ~DataArrayComponent() override;

    mvr::core::EngineObjectNode* doCreateNode() override;
    // Stores the array, then sends a copy to the node (none for an empty array).
    void doSetData(std::vector<float> const& data) override;
    // Message 0 from the node: a byte count and the bytes of an array it received.
    void onMessage(unsigned int message, engine::Arguments const* arguments) override;

private:
    std::unique_ptr<DataArrayReturnSlots> mReturnSlots;
};

} // namespace mvr::common_atoms
