/*
 * Holds only the destructor; the atom has no behaviour here.
 */
#include "src/main/model-cpp/analysis/SharedMemoryAnalysisAtom.h"

namespace mvr::core {

SharedMemoryAnalysisAtom::~SharedMemoryAnalysisAtom() = default;

} // namespace mvr::core
