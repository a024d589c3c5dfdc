#pragma once

#include "model-gen/pindra_protocol/SyncByteArrayValueChangeRequestBase.h"

namespace pindra::protocol {

class SyncByteArrayValueChangeRequest : public SyncByteArrayValueChangeRequestBase {
public:
    SyncByteArrayValueChangeRequest() = default;
    ~SyncByteArrayValueChangeRequest() override = default;

    // Assigns the members, inherited ones first.
    void initSyncByteArrayValueChangeRequest(int32_t objectId, int32_t propertyId,
                                             std::vector<unsigned char> const& value);
    static base::core::SmartPtr<SyncByteArrayValueChangeRequest> create(int32_t objectId, int32_t propertyId,
                                                                        std::vector<unsigned char> const& value);

    bool isSynchronous() const override { return true; }
};

} // namespace pindra::protocol
