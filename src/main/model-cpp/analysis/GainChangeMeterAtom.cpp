/*
 * Supplies the meter light's destructor; everything else stays in the class.
 */
#include "src/main/model-cpp/analysis/GainChangeMeterAtom.h"

namespace mvr::core {

GainChangeMeterAtom::~GainChangeMeterAtom() = default;

} // namespace mvr::core
