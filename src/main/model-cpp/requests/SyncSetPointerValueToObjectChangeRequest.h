#pragma once

#include "model-gen/pindra_protocol/SyncSetPointerValueToObjectChangeRequestBase.h"

namespace pindra::protocol {

class SyncSetPointerValueToObjectChangeRequest : public SyncSetPointerValueToObjectChangeRequestBase {
public:
    SyncSetPointerValueToObjectChangeRequest() = default;
    ~SyncSetPointerValueToObjectChangeRequest() override = default;

    // Assigns the members, inherited ones first.
    void initSyncSetPointerValueToObjectChangeRequest(int32_t objectId, int32_t propertyId, int32_t toObjectId);
    static base::core::SmartPtr<SyncSetPointerValueToObjectChangeRequest> create(int32_t objectId, int32_t propertyId,
                                                                                 int32_t toObjectId);

    // Applied exactly as the plain form; only the sender waits.
    bool isSynchronous() const override { return true; }
};

} // namespace pindra::protocol
