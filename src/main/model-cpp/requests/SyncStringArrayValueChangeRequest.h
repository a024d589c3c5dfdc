/*
 * A string array change whose sender waits: the whole new array is given at creation, assigned by
 * the inherited init, and the class differs from its base by answering true from isSynchronous.
 */
#pragma once

#include "model-gen/pindra_protocol/SyncStringArrayValueChangeRequestBase.h"

namespace pindra::protocol {

class SyncStringArrayValueChangeRequest : public SyncStringArrayValueChangeRequestBase {
public:
    SyncStringArrayValueChangeRequest() = default;
    ~SyncStringArrayValueChangeRequest() override = default;

    // Assigns the members, inherited ones first.
    void initSyncStringArrayValueChangeRequest(int32_t objectId, int32_t propertyId,
                                               std::vector<base::core::String> const& value);
    static base::core::SmartPtr<SyncStringArrayValueChangeRequest> create(int32_t objectId, int32_t propertyId,
                                                                          std::vector<base::core::String> const& value);

    // Fixed by the type and not by a flag, so a request cannot change between waiting and not
    // waiting once built.
    bool isSynchronous() const override { return true; }
};

} // namespace pindra::protocol
