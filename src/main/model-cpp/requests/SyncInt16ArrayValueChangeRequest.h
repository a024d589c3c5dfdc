#pragma once

#include "model-gen/pindra_protocol/SyncInt16ArrayValueChangeRequestBase.h"

namespace pindra::protocol {

class SyncInt16ArrayValueChangeRequest : public SyncInt16ArrayValueChangeRequestBase {
public:
    SyncInt16ArrayValueChangeRequest() = default;
    ~SyncInt16ArrayValueChangeRequest() override = default;

    // Assigns the members, inherited ones first.
    void initSyncInt16ArrayValueChangeRequest(int32_t objectId, int32_t propertyId, std::vector<int16_t> const& value);
    static base::core::SmartPtr<SyncInt16ArrayValueChangeRequest> create(int32_t objectId, int32_t propertyId,
                                                                         std::vector<int16_t> const& value);

    bool isSynchronous() const override { return true; }
};

} // namespace pindra::protocol
