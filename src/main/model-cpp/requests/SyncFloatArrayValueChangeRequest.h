#pragma once

#include "model-gen/pindra_protocol/SyncFloatArrayValueChangeRequestBase.h"

namespace pindra::protocol {

class SyncFloatArrayValueChangeRequest : public SyncFloatArrayValueChangeRequestBase {
public:
    SyncFloatArrayValueChangeRequest() = default;
    ~SyncFloatArrayValueChangeRequest() override = default;

    // Assigns the members, inherited ones first.
    void initSyncFloatArrayValueChangeRequest(int32_t objectId, int32_t propertyId, std::vector<float> const& value);
    static base::core::SmartPtr<SyncFloatArrayValueChangeRequest> create(int32_t objectId, int32_t propertyId,
                                                                         std::vector<float> const& value);

    bool isSynchronous() const override { return true; }
};

} // namespace pindra::protocol
