// The engine's half of an audio file reference of the document: the file path the application sends
// becomes a reference on the engine's media item of that file, so that the sample is loaded once and
// shared by every user of the same file. Object-manager thread.
#pragma once

#include "model-gen/mavro_core/EngineAudioFileReferenceBase.h"

#include <cstdint>

namespace engine {
class MediaRef;
class SampleMediaItem;
} // namespace engine

namespace mvr::core {

class EngineAudioFileReference : public EngineAudioFileReferenceBase {
public:
    EngineAudioFileReference() = default;
    ~EngineAudioFileReference() override;

    // Resolves "local_playback_path" ("<file>" or "<file>?<byte offset>", split at the last "?") to a
    // media reference; an empty path holds none.
    void afterRead(pindra::core::ReadOptions* options) override;

    // The item of the held reference, or null.
    engine::SampleMediaItem* getSampleMediaItem() const;

    // The path split as afterRead does, at the last "?" that is not its final character (without one the
    // whole path is the file, at offset 0): false when the text after it is no decimal offset of 0 or
    // more. The one splitter of playback paths: the sampler's resources use it too.
    static bool splitPlaybackPath(base::core::String const& path, base::core::String& fileName, uint64_t& offset);

private:
    void replaceMediaRef(engine::MediaRef* ref);

    engine::MediaRef* mMediaRef = nullptr;
};

} // namespace mvr::core
