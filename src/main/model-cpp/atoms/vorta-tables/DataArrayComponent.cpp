#include "src/main/model-cpp/atoms/vorta-tables/DataArrayComponent.h"

#include "src/main/cpp/core/Arguments.h"
#include "src/main/model-cpp/atoms/vorta-tables/DataArrayComponentNode.h"

#include <algorithm>
#include <cstring>

namespace mvr::common_atoms {

DataArrayComponent::DataArrayComponent() = default;

DataArrayComponent::~DataArrayComponent() = default;

mvr::core::EngineObjectNode* DataArrayComponent::doCreateNode() {
    // The slots outlive the node: the node comes back to this object before the object goes.
    uint32_t payload = uint32_t(4 * std::max(getDataSize(), 1));
    if (mReturnSlots.empty() || mReturnSlots.back()->bytesPerSlot() != payload)
        mReturnSlots.push_back(std::make_unique<DataArrayReturnSlots>(payload));
    std::vector<float> const& data = getData();
    auto* initial = data.empty() ? nullptr : new DataArrayBlock(data.data(), uint32_t(data.size()));
    return new DataArrayComponentNode(this, initial, mReturnSlots.back().get());
}

void DataArrayComponent::doSetData(std::vector<float> const& data) {
    DataArrayComponentBase::doSetData(data);
    // Without a node the message would be dropped, and the copy with it.
    if (!hasNode() || nodeManager() == nullptr)
        return;
    auto* block = data.empty() ? nullptr : new DataArrayBlock(data.data(), uint32_t(data.size()));
    sendMessage(DataArrayComponentNode::SET_DATA_MESSAGE,
                engine::Arguments::createWithInt(int(data.size()))->addOwnedPointer(block));
}

void DataArrayComponent::onMessage(unsigned int message, engine::Arguments const* arguments) {
    if (message != DataArrayComponentNode::SET_DATA_MESSAGE || arguments == nullptr || arguments->getCount() < 2)
        return;
    uint32_t bytes = uint32_t(std::max(arguments->getInt(0), 0));
    void const* slot = arguments->getPointer(1);
    std::vector<float> data(bytes / 4);
    if (slot != nullptr && !data.empty())
        std::memcpy(data.data(), slot, data.size() * sizeof(float));
    for (auto& slots : mReturnSlots)
        if (slot != nullptr)
            slots->release(slot);
    setData(data);
    doSetData(data);
}

} // namespace mvr::common_atoms
