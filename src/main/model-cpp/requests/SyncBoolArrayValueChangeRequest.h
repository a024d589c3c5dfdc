#pragma once

#include "model-gen/pindra_protocol/SyncBoolArrayValueChangeRequestBase.h"

namespace pindra::protocol {

class SyncBoolArrayValueChangeRequest : public SyncBoolArrayValueChangeRequestBase {
public:
    SyncBoolArrayValueChangeRequest() = default;
    ~SyncBoolArrayValueChangeRequest() override = default;

    // Assigns the members, inherited ones first.
    void initSyncBoolArrayValueChangeRequest(int32_t objectId, int32_t propertyId, std::vector<bool> const& value);
    static base::core::SmartPtr<SyncBoolArrayValueChangeRequest> create(int32_t objectId, int32_t propertyId,
                                                                        std::vector<bool> const& value);

    bool isSynchronous() const override { return true; }
};

} // namespace pindra::protocol
