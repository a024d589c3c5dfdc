#pragma once

#include "model-gen/pindra_protocol/SyncInt64ArrayValueChangeRequestBase.h"

namespace pindra::protocol {

class SyncInt64ArrayValueChangeRequest : public SyncInt64ArrayValueChangeRequestBase {
public:
    SyncInt64ArrayValueChangeRequest() = default;
    ~SyncInt64ArrayValueChangeRequest() override = default;

    // Assigns the members, inherited ones first.
    void initSyncInt64ArrayValueChangeRequest(int32_t objectId, int32_t propertyId, std::vector<int64_t> const& value);
    static base::core::SmartPtr<SyncInt64ArrayValueChangeRequest> create(int32_t objectId, int32_t propertyId,
                                                                         std::vector<int64_t> const& value);

    bool isSynchronous() const override { return true; }
};

} // namespace pindra::protocol
