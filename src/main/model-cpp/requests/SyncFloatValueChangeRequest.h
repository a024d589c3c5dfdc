#pragma once

#include "model-gen/pindra_protocol/SyncFloatValueChangeRequestBase.h"

namespace pindra::protocol {

class SyncFloatValueChangeRequest : public SyncFloatValueChangeRequestBase {
public:
    SyncFloatValueChangeRequest() = default;
    ~SyncFloatValueChangeRequest() override = default;

    // Assigns the members, inherited ones first.
    void initSyncFloatValueChangeRequest(int32_t objectId, int32_t propertyId, float value);
    static base::core::SmartPtr<SyncFloatValueChangeRequest> create(int32_t objectId, int32_t propertyId, float value);

    bool isSynchronous() const override { return true; }
};

} // namespace pindra::protocol
