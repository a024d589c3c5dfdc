#include "src/main/model-cpp/media/SampleReferencePrimeLocationLocation.h"

namespace mvr::core {

void SampleReferencePrimeLocationLocation::onInterleavedBlockRangesChanged(std::vector<int32_t> const& ranges) {
    mRanges = ranges;
    ++mChanges;
}

} // namespace mvr::core
