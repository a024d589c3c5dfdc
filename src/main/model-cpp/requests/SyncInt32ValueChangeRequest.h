#pragma once

#include "model-gen/pindra_protocol/SyncInt32ValueChangeRequestBase.h"

namespace pindra::protocol {

class SyncInt32ValueChangeRequest : public SyncInt32ValueChangeRequestBase {
public:
    SyncInt32ValueChangeRequest() = default;
    ~SyncInt32ValueChangeRequest() override = default;

    // Assigns the members, inherited ones first.
    void initSyncInt32ValueChangeRequest(int32_t objectId, int32_t propertyId, int32_t value);
    static base::core::SmartPtr<SyncInt32ValueChangeRequest> create(int32_t objectId, int32_t propertyId,
                                                                    int32_t value);

    bool isSynchronous() const override { return true; }
};

} // namespace pindra::protocol
