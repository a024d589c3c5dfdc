#pragma once

#include "model-gen/pindra_protocol/DoubleValueChangeRequestBase.h"

#include <cstddef>

namespace pindra::protocol {

class DoubleValueChangeRequest : public DoubleValueChangeRequestBase {
public:
    DoubleValueChangeRequest() = default;
    ~DoubleValueChangeRequest() override = default;

    // Assigns the members, inherited ones first.
    void initDoubleValueChangeRequest(int32_t objectId, int32_t propertyId, double value);
    static base::core::SmartPtr<DoubleValueChangeRequest> create(int32_t objectId, int32_t propertyId, double value);

    // Hands the value to the attribute's do-set path (the model class's doSet hook, which sends nothing
    // back); a member of another kind or type is reported and left alone.
    void updateClientValue(pindra::client::Client* client, pindra::core::Member* member) override;

    // The application's parameter movements arrive as double changes, many a second: their storage comes
    // from the base library's lock-free pool of 64-byte blocks (the heap when the pool is missing or
    // full), and the synchronous variant inherits it.
    static void* operator new(std::size_t size);
    static void operator delete(void* block, std::size_t size);
};

} // namespace pindra::protocol
