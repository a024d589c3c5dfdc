#include "src/main/model-cpp/values/ListProtocolValue.h"

#include "base/core/Vector.h"
#include "pindra/protocol/ModelObjectFactory.h"

#include <algorithm>

namespace pindra::protocol {

void ListProtocolValue::initListProtocolValue() {
    initProtocolValue();
}

base::core::SmartPtr<ListProtocolValue> ListProtocolValue::create() {
    return createModelObject<ListProtocolValue>(&ListProtocolValue::initListProtocolValue);
}

base::core::SmartPtr<base::core::Object> ListProtocolValue::getValueAsObject(ClientOrServer* end) const {
    std::vector<ListProtocolValue const*> open;
    return convert(end, open);
}

base::core::SmartPtr<base::core::Object> ListProtocolValue::convert(ClientOrServer* end,
                                                                    std::vector<ListProtocolValue const*>& open) const {
    // The reader resolves back-references, so a peer can send a list that holds itself; that element
    // becomes an empty slot instead of an endless descent.
    open.push_back(this);
    base::core::SmartPtr<base::core::Vector<base::core::SmartPtr<base::core::Object>>> objects(
        new base::core::Vector<base::core::SmartPtr<base::core::Object>>);
    std::vector<base::core::SmartPtr<base::core::Object>>& slots = objects->getValue();
    uint64_t const count = getValueCount();
    slots.reserve(count);
    for (uint64_t index = 0; index < count; ++index) {
        ProtocolValue const* element = getValueAt(index);
        auto const* list = dynamic_cast<ListProtocolValue const*>(element);
        if (list != nullptr && std::find(open.begin(), open.end(), list) != open.end())
            slots.emplace_back(nullptr);
        else if (list != nullptr)
            slots.push_back(list->convert(end, open));
        else
            slots.push_back(element != nullptr ? element->getValueAsObject(end) : nullptr);
    }
    open.pop_back();
    return objects;
}

} // namespace pindra::protocol
