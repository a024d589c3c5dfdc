/*
 * Defines only the destructor; the atom's behaviour comes from its base class.
 */
#include "src/main/model-cpp/device/ChainSelectorIndexedValueAtom.h"

namespace mvr::core {

ChainSelectorIndexedValueAtom::~ChainSelectorIndexedValueAtom() = default;

} // namespace mvr::core
