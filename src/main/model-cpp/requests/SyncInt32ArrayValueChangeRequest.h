#pragma once

#include "model-gen/pindra_protocol/SyncInt32ArrayValueChangeRequestBase.h"

namespace pindra::protocol {

class SyncInt32ArrayValueChangeRequest : public SyncInt32ArrayValueChangeRequestBase {
public:
    SyncInt32ArrayValueChangeRequest() = default;
    ~SyncInt32ArrayValueChangeRequest() override = default;

    // Assigns the members, inherited ones first.
    void initSyncInt32ArrayValueChangeRequest(int32_t objectId, int32_t propertyId, std::vector<int32_t> const& value);
    static base::core::SmartPtr<SyncInt32ArrayValueChangeRequest> create(int32_t objectId, int32_t propertyId,
                                                                         std::vector<int32_t> const& value);

    bool isSynchronous() const override { return true; }
};

} // namespace pindra::protocol
