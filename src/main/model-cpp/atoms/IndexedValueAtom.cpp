/*
 * Translates between item ids and list positions through the atom's value type, and sends the node
 * the position whenever the id is set. A value type that is not an indexed one acts like an empty
 * list: the count is 0 and both lookups give -1.
 */
#include "src/main/model-cpp/atoms/IndexedValueAtom.h"

#include "model-gen/mavro_core/IndexedValueItemBase.h"
#include "model-gen/mavro_core/IndexedValueTypeBase.h"
#include "src/main/cpp/core/Arguments.h"
#include "src/main/model-cpp/atoms/IndexedValueAtomNode.h"
#include "src/main/model-cpp/atoms/IndexedValueType.h"
#include "src/main/model-cpp/atoms/ValueAtom.h"

namespace mvr::core {

namespace {

IndexedValueTypeBase const* indexedType(IndexedValueAtom const* atom) {
    return dynamic_cast<IndexedValueTypeBase const*>(atom->getValueType());
}

} // namespace

int32_t IndexedValueAtom::getItemCount() const {
    IndexedValueTypeBase const* type = indexedType(this);
    return type ? int32_t(type->getItemCount()) : 0;
}

// Casts to IndexedValueType, not to the base the other lookups use, so a type that has only the
// base yields -1 here.
int32_t IndexedValueAtom::getItemIndexWithId(int32_t id) const {
    auto const* type = dynamic_cast<IndexedValueType const*>(getValueType());
    return type ? type->getItemIndexWithId(id) : -1;
}

int32_t IndexedValueAtom::getItemIdAt(int32_t index) const {
    IndexedValueTypeBase const* type = indexedType(this);
    if (type == nullptr || index < 0 || uint64_t(index) >= type->getItemCount() || type->getItemAt(uint64_t(index)) == nullptr)
        return -1;
    return type->getItemAt(uint64_t(index))->getId();
}

void IndexedValueAtom::doSetValue(int32_t id) {
    IndexedValueAtomBase::doSetValue(id);
    // With item ids 10, 20 and 30, setting 20 sends index 1 and setting 99 sends -1.
    sendMessage(ValueAtom::SET_VALUE, engine::Arguments::createWithIntBool(getItemIndexWithId(id), isAssigningPreset()));
}

EngineObjectNode* IndexedValueAtom::doCreateNode() {
    return new IndexedValueAtomNode(this);
}

} // namespace mvr::core
