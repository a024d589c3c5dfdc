/*
 * A 64-bit integer value change whose sender waits: the inherited init does the assigning, and the
 * class itself adds the true answer of isSynchronous.
 */
#pragma once

#include "model-gen/pindra_protocol/SyncInt64ValueChangeRequestBase.h"

namespace pindra::protocol {

class SyncInt64ValueChangeRequest : public SyncInt64ValueChangeRequestBase {
public:
    SyncInt64ValueChangeRequest() = default;
    ~SyncInt64ValueChangeRequest() override = default;

    // Assigns the members, inherited ones first.
    void initSyncInt64ValueChangeRequest(int32_t objectId, int32_t propertyId, int64_t value);
    static base::core::SmartPtr<SyncInt64ValueChangeRequest> create(int32_t objectId, int32_t propertyId,
                                                                    int64_t value);

    // A constant of the type, so it needs no field and no argument to create.
    bool isSynchronous() const override { return true; }
};

} // namespace pindra::protocol
