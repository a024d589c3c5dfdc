#pragma once

#include "model-gen/pindra_protocol/SetPointerValueFromDataChangeRequestBase.h"

namespace pindra::protocol {

class SetPointerValueFromDataChangeRequest : public SetPointerValueFromDataChangeRequestBase {
public:
    SetPointerValueFromDataChangeRequest() = default;
    ~SetPointerValueFromDataChangeRequest() override = default;

    // Assigns the members, inherited ones first.
    void initSetPointerValueFromDataChangeRequest(int32_t objectId, int32_t propertyId,
                                                  std::vector<unsigned char> const& objectData);
    static base::core::SmartPtr<SetPointerValueFromDataChangeRequest>
    create(int32_t objectId, int32_t propertyId, std::vector<unsigned char> const& objectData);

    // A new object read from "object_data" (compact-binary); the null marker empties the relationship.
    base::core::SmartPtr<pindra::core::ModelObject> getNewValueOnClient(pindra::client::Client* client,
                                                                        bool& refused) override;
    bool isNewValueNewObject() const override { return true; }
};

} // namespace pindra::protocol
