#pragma once

#include "model-gen/pindra_protocol/SyncBoolValueChangeRequestBase.h"

namespace pindra::protocol {

class SyncBoolValueChangeRequest : public SyncBoolValueChangeRequestBase {
public:
    SyncBoolValueChangeRequest() = default;
    ~SyncBoolValueChangeRequest() override = default;

    // Assigns the members, inherited ones first.
    void initSyncBoolValueChangeRequest(int32_t objectId, int32_t propertyId, bool value);
    static base::core::SmartPtr<SyncBoolValueChangeRequest> create(int32_t objectId, int32_t propertyId, bool value);

    bool isSynchronous() const override { return true; }
};

} // namespace pindra::protocol
