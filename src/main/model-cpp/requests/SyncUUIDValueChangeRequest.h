/*
 * A UUID value change whose sender waits; it declares no updateClientValue of its own, so the
 * setting of the value is left to the inherited code.
 */
#pragma once

#include "model-gen/pindra_protocol/SyncUUIDValueChangeRequestBase.h"

namespace pindra::protocol {

class SyncUUIDValueChangeRequest : public SyncUUIDValueChangeRequestBase {
public:
    SyncUUIDValueChangeRequest() = default;
    ~SyncUUIDValueChangeRequest() override = default;

    // Assigns the members, inherited ones first.
    void initSyncUUIDValueChangeRequest(int32_t objectId, int32_t propertyId, base::core::UUID const& value);
    static base::core::SmartPtr<SyncUUIDValueChangeRequest> create(int32_t objectId, int32_t propertyId,
                                                                   base::core::UUID const& value);

    // The one behaviour this class declares beyond construction: a constant true that needs no
    // stored state.
    bool isSynchronous() const override { return true; }
};

} // namespace pindra::protocol
