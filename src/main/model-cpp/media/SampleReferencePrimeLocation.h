// The model's prime location of a sample file: the file's local playback path and the block ranges that
// must stay loaded. It owns its engine location, tells it of every change of the ranges from the
// application and, after a read, binds it to the stream of the file the path names. Object-manager
// thread; the location itself is deleted on the media queue.
#pragma once

#include "model-gen/mavro_core/SampleReferencePrimeLocationBase.h"
#include "src/main/model-cpp/media/SampleReferencePrimeLocationLocation.h"

namespace engine {
class MediaRef;
} // namespace engine

namespace mvr::core {

class SampleReferencePrimeLocation : public SampleReferencePrimeLocationBase {
public:
    SampleReferencePrimeLocation();
    ~SampleReferencePrimeLocation() override;

    // The stored ranges change when they differ; the location is told in every case.
    void doSetInterleavedBlockRanges(std::vector<int32_t> const& interleavedBlockRanges) override;
    // The path ("<file>" or "<file>?<byte offset>") resolved to a media reference; with a media item the
    // location takes the ranges and the item's stream. A path with a broken offset, or a file that cannot
    // be loaded, refers to nothing (with a line on standard error) and leaves the location as it was.
    void afterRead(pindra::core::ReadOptions* options) override;

    SampleReferencePrimeLocationLocation const& getLocation() const { return *mLocation; }
    engine::MediaRef* getMediaRef() const { return mMediaRef; }

private:
    void replaceMediaRef(engine::MediaRef* ref);

    SampleReferencePrimeLocationLocation* mLocation;
    engine::MediaRef* mMediaRef = nullptr;
};

} // namespace mvr::core
