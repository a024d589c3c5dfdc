#pragma once

#include "model-gen/pindra_protocol/SyncEnumValueChangeRequestBase.h"

namespace pindra::protocol {

class SyncEnumValueChangeRequest : public SyncEnumValueChangeRequestBase {
public:
    SyncEnumValueChangeRequest() = default;
    ~SyncEnumValueChangeRequest() override = default;

    // Assigns the members, inherited ones first.
    void initSyncEnumValueChangeRequest(int32_t objectId, int32_t propertyId, int32_t enumValueId);
    static base::core::SmartPtr<SyncEnumValueChangeRequest> create(int32_t objectId, int32_t propertyId,
                                                                   int32_t enumValueId);

    bool isSynchronous() const override { return true; }
};

} // namespace pindra::protocol
