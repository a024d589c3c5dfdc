#pragma once

#include "model-gen/pindra_protocol/DoubleProtocolValueBase.h"

namespace pindra::protocol {

class DoubleProtocolValue : public DoubleProtocolValueBase {
public:
    DoubleProtocolValue() = default;
    ~DoubleProtocolValue() override = default;

    // Assigns the members, inherited ones first.
    void initDoubleProtocolValue(double value);
    static base::core::SmartPtr<DoubleProtocolValue> create(double value);

    // Blocks from the base library's lock-free pool of 64-byte blocks, or from the heap when that pool
    // is missing or full; any thread.
    static void* operator new(size_t size);
    static void operator delete(void* block) noexcept;

    base::core::SmartPtr<base::core::Object> getValueAsObject(ClientOrServer* end) const override;
};

} // namespace pindra::protocol
