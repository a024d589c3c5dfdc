// What the tests of audio notes share: a short silent file on disk and an audio file reference to it,
// so that a note clip's records find a sample media item in the document.
#pragma once

#include "model-gen/mavro_core/EngineAudioFileReferenceClass.h"
#include "model-gen/test/ComponentTestSupport.h"
#include "src/main/cpp/io/Filename.h"
#include "src/main/cpp/io/WaveSampleFile.h"
#include "src/main/model-cpp/media/EngineAudioFileReference.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace mediatest {

// A 64-frame silent mono file in a new directory under /tmp; the caller removes the directory.
inline std::string silentWave() {
    char pattern[] = "/tmp/clipcontentXXXXXX";
    std::string const dir = mkdtemp(pattern);
    std::string const path = dir + "/note.wav";
    engine::Filename const name(path.c_str());
    engine::WaveSampleFile wave;
    engine::SampleDescription d;
    d.bitDepth = engine::SampleDescription::BIT_DEPTH_16;
    d.channels = 1;
    d.sampleRate = 44100;
    wave.setDescription(d);
    wave.open(&name, 0, engine::SampleFile::WRITE);
    wave.writeSilence(64);
    wave.close();
    return path;
}

inline base::core::SmartPtr<mvr::core::EngineAudioFileReference> reference(std::string const& path, int32_t id) {
    auto* d = mvr::core::EngineAudioFileReferenceClass::getInstance();
    auto ref = componenttest::make<mvr::core::EngineAudioFileReference>(d);
    d->getLocalPlaybackPathAttributeDefinition()->initValue(ref.get(), base::core::String(path.c_str()));
    d->getEngineLookupIdAttributeDefinition()->initValue(ref.get(), id);
    ref->afterRead(nullptr);
    return ref;
}

} // namespace mediatest
