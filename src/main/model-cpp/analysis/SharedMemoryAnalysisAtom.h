// The analysis atom whose helper is a shared-memory helper: its readout lies in a block of the
// application's shared memory. Adds nothing to the analysis atom. Object-manager thread only.
#pragma once

#include "model-gen/mavro_core/SharedMemoryAnalysisAtomBase.h"

namespace mvr::core {

class SharedMemoryAnalysisAtom : public SharedMemoryAnalysisAtomBase {
public:
    SharedMemoryAnalysisAtom() = default;
    ~SharedMemoryAnalysisAtom() override;
};

} // namespace mvr::core
