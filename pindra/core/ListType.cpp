#include "pindra/core/ListType.h"

#include "base/core/ProcessStart.h"
#include "base/core/StringBuilder.h"

namespace pindra::core {

base::core::String const ListType::NAME QUENDA_AT_PROCESS_START_AFTER(6, 6)("list");

ListType::ListType(Type* item) : mItem(item) {}

ListType::~ListType() = default;

base::core::String ListType::asString() const {
    base::core::StringBuilder text(NAME);
    text + "<" + mItem.get() + ">";
    return base::core::String(text);
}

Type* ListType::check(Model* model, ModuleDefinition* module) const {
    return new ListType(mItem->check(model, module));
}

bool ListType::isSubTypeOf(Type const* other) const {
    auto const* list = dynamic_cast<ListType const*>(other);
    return list && mItem->isSubTypeOf(list->mItem.get());
}

bool ListType::isSameTypeAs(Type const* other) const {
    auto const* list = dynamic_cast<ListType const*>(other);
    return list && mItem->isSameTypeAs(list->mItem.get());
}

} // namespace pindra::core
