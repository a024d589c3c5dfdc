#pragma once

#include "model-gen/pindra_protocol/ListProtocolValueBase.h"

#include <vector>

namespace pindra::protocol {

// An ordered list of values; it shares its elements, so one value may stand in several lists.
class ListProtocolValue : public ListProtocolValueBase {
public:
    ListProtocolValue() = default;
    ~ListProtocolValue() override = default;

    // Assigns the members, inherited ones first.
    void initListProtocolValue();
    static base::core::SmartPtr<ListProtocolValue> create();

    // A base::core::Vector<SmartPtr<Object>> of what each element means at `end`, in order, with an
    // empty slot for a null or void element.
    base::core::SmartPtr<base::core::Object> getValueAsObject(ClientOrServer* end) const override;

private:
    // `open` holds the lists being converted around this one.
    base::core::SmartPtr<base::core::Object> convert(ClientOrServer* end,
                                                     std::vector<ListProtocolValue const*>& open) const;
};

} // namespace pindra::protocol
