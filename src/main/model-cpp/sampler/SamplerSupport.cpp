/*
 * Checks integers from the application against limits and turns playback paths into media
 * references. Refusals and caught load failures are written to the error stream, and the caller
 * learns of them from the return value or a null reference.
 */
#include "src/main/model-cpp/sampler/SamplerSupport.h"

#include "base/core/Exception.h"
#include "base/core/StandardStreams.h"
#include "base/core/StringBuilder.h"
#include "src/main/cpp/io/Filename.h"
#include "src/main/cpp/io/MediaItem.h"
#include "src/main/cpp/io/MediaManager.h"
#include "src/main/model-cpp/media/EngineAudioFileReference.h"

#include <string>

namespace mvr::core {

// A value within the limits gives a string without text, which isWithinLimits takes as accepted;
// 128 for low_key gives "low_key 128 is outside 0 to 127".
std::string outsideLimits(char const* member, int32_t value, int32_t minimum, int32_t maximum) {
    if (value >= minimum && value <= maximum)
        return std::string();
    return std::string(member) + " " + std::to_string(value) + " is outside " + std::to_string(minimum) + " to " +
           std::to_string(maximum);
}

bool isWithinLimits(char const* member, int32_t value, int32_t minimum, int32_t maximum) {
    std::string const outside = outsideLimits(member, value, minimum, maximum);
    if (outside.empty())
        return true;
    base::core::getError()->writeLine(
        base::core::String(("Refused a change from the application: " + outside).c_str()));
    return false;
}

HeldMediaRef::~HeldMediaRef() {
    delete ref;
}

// False means that the path could not be split. An empty file name and a caught load failure both
// return true with ref null, so callers have to test ref as well. The old pointer in ref is
// overwritten, not released.
bool resolvePlaybackPath(base::core::String const& path, engine::MediaRef*& ref) {
    ref = nullptr;
    base::core::String fileName;
    uint64_t offset = 0;
    if (!EngineAudioFileReference::splitPlaybackPath(path, fileName, offset)) {
        base::core::getError()->writeLine(
            base::core::StringBuilder("Refused the playback path of a sample (no valid byte offset): ") + path);
        return false;
    }
    if (fileName.isEmpty())
        return true;
    try {
        ref = engine::MediaManager::createMediaRef(engine::Filename(fileName), offset);
    } catch (base::core::Exception const& e) {
        base::core::getError()->writeLine(base::core::StringBuilder("Could not load the audio file ") + fileName +
                                          ": " + e.getMessage());
    }
    return true;
}

} // namespace mvr::core
