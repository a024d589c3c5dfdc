#pragma once

#include "model-gen/pindra_protocol/SyncDoubleArrayValueChangeRequestBase.h"

namespace pindra::protocol {

class SyncDoubleArrayValueChangeRequest : public SyncDoubleArrayValueChangeRequestBase {
public:
    SyncDoubleArrayValueChangeRequest() = default;
    ~SyncDoubleArrayValueChangeRequest() override = default;

    // Assigns the members, inherited ones first.
    void initSyncDoubleArrayValueChangeRequest(int32_t objectId, int32_t propertyId, std::vector<double> const& value);
    static base::core::SmartPtr<SyncDoubleArrayValueChangeRequest> create(int32_t objectId, int32_t propertyId,
                                                                          std::vector<double> const& value);

    bool isSynchronous() const override { return true; }
};

} // namespace pindra::protocol
