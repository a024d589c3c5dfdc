/*
 * A string value change whose sender waits; the two ids and the text are assigned by the inherited
 * init, and the class adds the synchronous mark.
 */
#pragma once

#include "model-gen/pindra_protocol/SyncStringValueChangeRequestBase.h"

namespace pindra::protocol {

class SyncStringValueChangeRequest : public SyncStringValueChangeRequestBase {
public:
    SyncStringValueChangeRequest() = default;
    ~SyncStringValueChangeRequest() override = default;

    // Assigns the members, inherited ones first.
    void initSyncStringValueChangeRequest(int32_t objectId, int32_t propertyId, base::core::String const& value);
    static base::core::SmartPtr<SyncStringValueChangeRequest> create(int32_t objectId, int32_t propertyId,
                                                                     base::core::String const& value);

    // Overrides the inherited answer, so code holding a base pointer still learns that this
    // request is synchronous.
    bool isSynchronous() const override { return true; }
};

} // namespace pindra::protocol
