// The model's prime location of a sample file: the file's local playback path and the block ranges that
// must stay loaded. It owns its engine prime location and tells it of every change of the ranges from the
// application. Object-manager thread.
#pragma once

#include "model-gen/mavro_core/SampleReferencePrimeLocationBase.h"
#include "src/main/model-cpp/media/SampleReferencePrimeLocationLocation.h"

namespace mvr::core {

class SampleReferencePrimeLocation : public SampleReferencePrimeLocationBase {
public:
    SampleReferencePrimeLocation() : mLocation(this) {}
    ~SampleReferencePrimeLocation() override = default;

    // The stored ranges change when they differ; the location is told in every case.
    void doSetInterleavedBlockRanges(std::vector<int32_t> const& interleavedBlockRanges) override;

    SampleReferencePrimeLocationLocation const& getLocation() const { return mLocation; }

private:
    SampleReferencePrimeLocationLocation mLocation;
};

} // namespace mvr::core
