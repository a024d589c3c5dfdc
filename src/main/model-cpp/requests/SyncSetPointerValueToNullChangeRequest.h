#pragma once

#include "model-gen/pindra_protocol/SyncSetPointerValueToNullChangeRequestBase.h"

namespace pindra::protocol {

class SyncSetPointerValueToNullChangeRequest : public SyncSetPointerValueToNullChangeRequestBase {
public:
    SyncSetPointerValueToNullChangeRequest() = default;
    ~SyncSetPointerValueToNullChangeRequest() override = default;

    // Assigns the members, inherited ones first.
    void initSyncSetPointerValueToNullChangeRequest(int32_t objectId, int32_t propertyId);
    static base::core::SmartPtr<SyncSetPointerValueToNullChangeRequest> create(int32_t objectId, int32_t propertyId);

    // Applied exactly as the plain form; only the sender waits.
    bool isSynchronous() const override { return true; }
};

} // namespace pindra::protocol
