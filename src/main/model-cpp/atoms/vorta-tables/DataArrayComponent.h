// An array of floats the user edits: its node publishes it to the modular graph and hands arrays that the
// graph computed back, which the component stores and shows in the application. Object-manager thread.
#pragma once

#include "model-gen/mavro_common_atoms/DataArrayComponentBase.h"

#include <memory>
#include <vector>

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
    // The return slots of every node made so far, the current node's last: a node that is still on its
    // way back may use its own until this object goes.
    std::vector<std::unique_ptr<DataArrayReturnSlots>> mReturnSlots;
};

} // namespace mvr::common_atoms
