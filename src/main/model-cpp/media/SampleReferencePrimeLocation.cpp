#include "src/main/model-cpp/media/SampleReferencePrimeLocation.h"

namespace mvr::core {

void SampleReferencePrimeLocation::doSetInterleavedBlockRanges(std::vector<int32_t> const& interleavedBlockRanges) {
    SampleReferencePrimeLocationBase::doSetInterleavedBlockRanges(interleavedBlockRanges);
    mLocation.onInterleavedBlockRangesChanged(getInterleavedBlockRanges());
}

} // namespace mvr::core
