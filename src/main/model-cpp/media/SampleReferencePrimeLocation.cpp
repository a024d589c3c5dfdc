#include "src/main/model-cpp/media/SampleReferencePrimeLocation.h"

#include "base/core/Exception.h"
#include "base/core/StandardStreams.h"
#include "base/core/StringBuilder.h"
#include "src/main/cpp/io/Filename.h"
#include "src/main/cpp/io/MediaItem.h"
#include "src/main/cpp/io/MediaManager.h"
#include "src/main/model-cpp/media/EngineAudioFileReference.h"

namespace mvr::core {

SampleReferencePrimeLocation::SampleReferencePrimeLocation()
    : mLocation(new SampleReferencePrimeLocationLocation(this)) {}

SampleReferencePrimeLocation::~SampleReferencePrimeLocation() {
    mLocation->assignStream(nullptr);
    replaceMediaRef(nullptr);
    mLocation->deleteFromOwner();
    // After the jobs that still refer to it, on the media queue's thread.
    engine::MediaManager::deleteObjectOnQueue(static_cast<engine::SamplePrimeLocation*>(mLocation),
                                              &engine::deletePrimeLocation);
}

void SampleReferencePrimeLocation::doSetInterleavedBlockRanges(std::vector<int32_t> const& interleavedBlockRanges) {
    SampleReferencePrimeLocationBase::doSetInterleavedBlockRanges(interleavedBlockRanges);
    mLocation->onInterleavedBlockRangesChanged(getInterleavedBlockRanges());
}

void SampleReferencePrimeLocation::replaceMediaRef(engine::MediaRef* ref) {
    if (ref == mMediaRef)
        return;
    // The new reference is made before the old one goes, so an item shared by both stays loaded.
    delete mMediaRef;
    mMediaRef = ref;
}

void SampleReferencePrimeLocation::afterRead(pindra::core::ReadOptions* options) {
    SampleReferencePrimeLocationBase::afterRead(options);
    base::core::String const& path = getLocalPlaybackPath();
    if (path.isEmpty())
        return;
    base::core::String fileName;
    uint64_t offset = 0;
    if (!EngineAudioFileReference::splitPlaybackPath(path, fileName, offset)) {
        base::core::getError()->writeLine(
            base::core::StringBuilder("Refused the playback path of a prime location (no valid byte offset): ") + path);
        return;
    }
    // The path is the application's: it only ever names a file for the media manager to open.
    engine::MediaRef* ref = nullptr;
    try {
        ref = engine::MediaManager::createMediaRef(engine::Filename(fileName), offset);
    } catch (base::core::Exception const& e) {
        base::core::getError()->writeLine(base::core::StringBuilder("Could not load the audio file ") + fileName +
                                          ": " + e.getMessage());
        return;
    }
    replaceMediaRef(ref);
    engine::SampleMediaItem* item = mMediaRef ? mMediaRef->getItem() : nullptr;
    if (item == nullptr)
        return;
    mLocation->onInterleavedBlockRangesChanged(getInterleavedBlockRanges());
    mLocation->assignStream(item->getSampleStream());
}

} // namespace mvr::core
