#pragma once

#include "model-gen/pindra_protocol/BoolProtocolValueBase.h"

namespace pindra::protocol {

class BoolProtocolValue : public BoolProtocolValueBase {
public:
    BoolProtocolValue() = default;
    ~BoolProtocolValue() override = default;

    // Assigns the members, inherited ones first.
    void initBoolProtocolValue(bool value);
    static base::core::SmartPtr<BoolProtocolValue> create(bool value);

    // Blocks from the base library's lock-free pool of 32-byte blocks, or from the heap when that pool
    // is missing or full; any thread.
    static void* operator new(size_t size);
    static void operator delete(void* block) noexcept;

    base::core::SmartPtr<base::core::Object> getValueAsObject(ClientOrServer* end) const override;
};

} // namespace pindra::protocol
