#pragma once

#include "model-gen/pindra_protocol/SetPointerValueFromJSONDataChangeRequestBase.h"

namespace pindra::protocol {

class SetPointerValueFromJSONDataChangeRequest : public SetPointerValueFromJSONDataChangeRequestBase {
public:
    SetPointerValueFromJSONDataChangeRequest() = default;
    ~SetPointerValueFromJSONDataChangeRequest() override = default;

    // Assigns the members, inherited ones first.
    void initSetPointerValueFromJSONDataChangeRequest(int32_t objectId, int32_t propertyId,
                                                      base::core::String const& objectData);
    static base::core::SmartPtr<SetPointerValueFromJSONDataChangeRequest> create(int32_t objectId, int32_t propertyId,
                                                                                 base::core::String const& objectData);

    // A new object read from the JSON text of "object_data".
    base::core::SmartPtr<pindra::core::ModelObject> getNewValueOnClient(pindra::client::Client* client,
                                                                        bool& refused) override;
    bool isNewValueNewObject() const override { return true; }
};

} // namespace pindra::protocol
