#pragma once

#include "model-gen/pindra_protocol/SyncDoubleValueChangeRequestBase.h"

namespace pindra::protocol {

class SyncDoubleValueChangeRequest : public SyncDoubleValueChangeRequestBase {
public:
    SyncDoubleValueChangeRequest() = default;
    ~SyncDoubleValueChangeRequest() override = default;

    // Assigns the members, inherited ones first.
    void initSyncDoubleValueChangeRequest(int32_t objectId, int32_t propertyId, double value);
    static base::core::SmartPtr<SyncDoubleValueChangeRequest> create(int32_t objectId, int32_t propertyId,
                                                                     double value);

    bool isSynchronous() const override { return true; }
};

} // namespace pindra::protocol
