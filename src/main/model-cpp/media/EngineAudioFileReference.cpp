#include "src/main/model-cpp/media/EngineAudioFileReference.h"

#include "base/core/Exception.h"
#include "base/core/StandardStreams.h"
#include "base/core/StringBuilder.h"
#include "src/main/cpp/io/Filename.h"
#include "src/main/cpp/io/MediaItem.h"
#include "src/main/cpp/io/MediaManager.h"

namespace mvr::core {

EngineAudioFileReference::~EngineAudioFileReference() {
    replaceMediaRef(nullptr);
}

bool EngineAudioFileReference::splitPlaybackPath(base::core::String const& path, base::core::String& fileName,
                                                 uint64_t& offset) {
    fileName = path;
    offset = 0;
    if (path.getLength() < 2)
        return true;
    // A final "?" cannot start an offset, so it belongs to the file name.
    uint64_t const mark = path.substring(0, path.getLength() - 1).lastIndexOf(base::core::Char('?'));
    if (mark == base::core::String::NoIndex)
        return true;
    fileName = path.substring(0, mark);
    try {
        int64_t value = path.substring(mark + 1).asInt64(10);
        if (value < 0)
            return false;
        offset = static_cast<uint64_t>(value);
        return true;
    } catch (base::core::NumberFormatException const&) {
        return false;
    }
}

void EngineAudioFileReference::afterRead(pindra::core::ReadOptions* options) {
    EngineAudioFileReferenceBase::afterRead(options);
    base::core::String fileName;
    uint64_t offset = 0;
    if (!splitPlaybackPath(getLocalPlaybackPath(), fileName, offset)) {
        // The application's text is not to be trusted: a broken offset would read the file from a wrong
        // position, so such a path refers to nothing.
        base::core::getError()->writeLine(base::core::StringBuilder("Refused the playback path of an audio file "
                                                                    "reference (no valid byte offset): ")
                                          + getLocalPlaybackPath());
        replaceMediaRef(nullptr);
        return;
    }
    // A file that cannot be opened or read (gone, moved, not audio) must not refuse the whole document
    // the application sends: the reference then refers to nothing, and the line says why.
    engine::MediaRef* ref = nullptr;
    try {
        ref = engine::MediaManager::createMediaRef(engine::Filename(fileName), offset);
    } catch (base::core::Exception const& e) {
        base::core::getError()->writeLine(base::core::StringBuilder("Could not load the audio file ") + fileName +
                                          ": " + e.getMessage());
    }
    replaceMediaRef(ref);
}

engine::SampleMediaItem* EngineAudioFileReference::getSampleMediaItem() const {
    return mMediaRef ? mMediaRef->getItem() : nullptr;
}

void EngineAudioFileReference::replaceMediaRef(engine::MediaRef* ref) {
    if (ref == mMediaRef)
        return;
    // The new reference is made before the old one goes, so an item shared by both stays loaded.
    delete mMediaRef;
    mMediaRef = ref;
}

} // namespace mvr::core
