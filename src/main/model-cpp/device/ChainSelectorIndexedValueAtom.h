// The indexed value atom of a chain selector: the index of the chain that plays. It behaves as every
// indexed value atom; its value type, given when it is read, stays for its life. Object-manager thread
// only.
#pragma once

#include "model-gen/mavro_core/ChainSelectorIndexedValueAtomBase.h"

namespace mvr::core {

class ChainSelectorIndexedValueAtom : public ChainSelectorIndexedValueAtomBase {
public:
    ChainSelectorIndexedValueAtom() = default;
    ~ChainSelectorIndexedValueAtom() override;
};

} // namespace mvr::core
