// Audio file references of the document on the engine's media items: the path is split at its last "?"
// into file and byte offset, equal files and offsets share one item, and the reference is remade on every
// read and released with the object or an empty path.
#include "model-gen/mavro_core/EngineAudioFileReferenceClass.h"
#include "model-gen/test/ModelTestSupport.h"
#include "src/main/cpp/io/Filename.h"
#include "src/main/cpp/io/MediaItem.h"
#include "src/main/cpp/io/MediaManager.h"
#include "src/main/model-cpp/media/EngineAudioFileReference.h"

#include "src/main/cpp/io/WaveSampleFile.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

// A silent 16-bit mono WAVE file of the given frames, as bytes.
std::string waveBytes(std::string const& scratch, unsigned frames) {
    engine::Filename const name(scratch.c_str());
    engine::WaveSampleFile wave;
    engine::SampleDescription d;
    d.bitDepth = engine::SampleDescription::BIT_DEPTH_16;
    d.channels = 1;
    d.sampleRate = 44100;
    wave.setDescription(d);
    wave.open(&name, 0, engine::SampleFile::WRITE);
    wave.writeSilence(frames);
    wave.close();
    std::ifstream in(scratch, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The sample files of these tests, made once in a directory of their own: share.wav holds a file at
// byte 0 (1024 bytes long) and one at byte 1024, other.wav one at byte 44.
std::string const& samplesDirectory() {
    // Kept on the heap: the exit handler that removes the directory runs after static destructors.
    static std::string const* const directory = new std::string([] {
        char pattern[] = "/tmp/quenda-references-XXXXXX";
        std::string const dir = mkdtemp(pattern);
        std::string const scratch = dir + "/scratch.wav";
        std::string const first = waveBytes(scratch, (1024 - 80) / 2);
        std::string const second = waveBytes(scratch, 100);
        std::ofstream(dir + "/share.wav", std::ios::binary) << first << second;
        std::ofstream(dir + "/replace.wav", std::ios::binary) << second;
        std::ofstream(dir + "/bad.wav", std::ios::binary) << second;
        std::ofstream(dir + "/other.wav", std::ios::binary) << std::string(44, 'x') << second;
        std::remove(scratch.c_str());
        std::atexit([] { std::system(("rm -rf '" + samplesDirectory() + "'").c_str()); });
        return dir;
    }());
    return *directory;
}

std::string sample(std::string const& nameAndOffset) {
    return samplesDirectory() + "/" + nameAndOffset;
}

using base::core::SmartPtr;
using base::core::String;
using mvr::core::EngineAudioFileReference;

SmartPtr<EngineAudioFileReference> readReference(std::string const& path) {
    modeltest::registeredModel();
    auto* d = mvr::core::EngineAudioFileReferenceClass::getInstance();
    SmartPtr<EngineAudioFileReference> reference(dynamic_cast<EngineAudioFileReference*>(d->allocate()));
    reference->afterAllocation();
    d->getLocalPlaybackPathAttributeDefinition()->initValue(reference.get(), String(path.c_str()));
    reference->afterRead(nullptr);
    return reference;
}

// Reads the object again with another path, as the framework does when the application sends it anew.
void reread(EngineAudioFileReference* reference, std::string const& path) {
    mvr::core::EngineAudioFileReferenceClass::getInstance()->getLocalPlaybackPathAttributeDefinition()->initValue(
        reference, String(path.c_str()));
    reference->afterRead(nullptr);
}

TEST(EngineAudioFileReferenceTest, ThePathSplitsAtTheLastQuestionMark) {
    struct Case {
        char const* path;
        bool valid;
        char const* file;
        uint64_t offset;
    };
    Case const cases[] = {
        {"/s/a.wav", true, "/s/a.wav", 0},
        {"a?b?1024", true, "a?b", 1024},
        {"/s/a.wav?0", true, "/s/a.wav", 0},
        {"", true, "", 0},
        // A final "?" starts no offset: it is part of the name.
        {"/s/a.wav?", true, "/s/a.wav?", 0},
        {"?", true, "?", 0},
        // No number after the mark gives no offset to read from.
        {"/s/a.wav??", false, "/s/a.wav", 0},
        {"/s/a.wav?12ab", false, "/s/a.wav", 0},
        {"/s/a.wav?-5", false, "/s/a.wav", 0},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.path);
        String file;
        uint64_t offset = 99;
        EXPECT_EQ(EngineAudioFileReference::splitPlaybackPath(String(c.path), file, offset), c.valid);
        EXPECT_EQ(modeltest::text(file), c.file);
        if (c.valid) {
            EXPECT_EQ(offset, c.offset);
        }
    }
}

TEST(EngineAudioFileReferenceTest, EqualFileAndOffsetShareOneLoadedItem) {
    auto first = readReference(sample("share.wav?1024"));
    auto second = readReference(sample("share.wav?1024"));
    auto start = readReference(sample("share.wav"));
    engine::SampleMediaItem* item = first->getSampleMediaItem();
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(second->getSampleMediaItem(), item);
    EXPECT_NE(start->getSampleMediaItem(), item);
    EXPECT_EQ(modeltest::text(item->getFilename().getPath()), sample("share.wav"));
    EXPECT_EQ(item->getFileOffset(), 1024u);
    EXPECT_EQ(start->getSampleMediaItem()->getFileOffset(), 0u);
    EXPECT_EQ(item->getReferenceCount(), 2u);
    EXPECT_EQ(item->getState(), engine::MediaItem::State::LOADED);
    EXPECT_EQ(engine::MediaManager::findLoadedMediaItem(engine::Filename(sample("share.wav")), 1024), item);

    // The item stays loaded while any reference remains, and only then unloads.
    first = SmartPtr<EngineAudioFileReference>();
    EXPECT_EQ(item->getReferenceCount(), 1u);
    EXPECT_EQ(item->getState(), engine::MediaItem::State::LOADED);
    second = SmartPtr<EngineAudioFileReference>();
    EXPECT_EQ(item->getState(), engine::MediaItem::State::NOT_LOADED);
    // A later request finds the same item again and loads it anew.
    auto again = readReference(sample("share.wav?1024"));
    EXPECT_EQ(again->getSampleMediaItem(), item);
    EXPECT_EQ(item->getState(), engine::MediaItem::State::LOADED);
}

TEST(EngineAudioFileReferenceTest, ReadingAgainReplacesTheReferenceAndAnEmptyPathReleasesIt) {
    auto reference = readReference(sample("replace.wav"));
    engine::SampleMediaItem* before = reference->getSampleMediaItem();
    ASSERT_NE(before, nullptr);
    // The same file read again: one new reference replaces the old one, the item never unloads.
    reread(reference.get(), sample("replace.wav"));
    EXPECT_EQ(reference->getSampleMediaItem(), before);
    EXPECT_EQ(before->getReferenceCount(), 1u);
    EXPECT_EQ(before->getState(), engine::MediaItem::State::LOADED);

    reread(reference.get(), sample("other.wav?44"));
    EXPECT_NE(reference->getSampleMediaItem(), before);
    EXPECT_EQ(before->getState(), engine::MediaItem::State::NOT_LOADED);

    engine::SampleMediaItem* other = reference->getSampleMediaItem();
    reread(reference.get(), "");
    EXPECT_EQ(reference->getSampleMediaItem(), nullptr);
    EXPECT_EQ(other->getReferenceCount(), 0u);
    EXPECT_EQ(engine::MediaManager::createMediaRef(engine::Filename(""), 0), nullptr);
}

TEST(EngineAudioFileReferenceTest, APathWithoutAValidOffsetIsReportedAndRefersToNothing) {
    auto reference = readReference(sample("bad.wav"));
    engine::SampleMediaItem* held = reference->getSampleMediaItem();
    testing::internal::CaptureStderr();
    reread(reference.get(), sample("bad.wav?x"));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Refused the playback path of an audio file reference (no valid byte offset): " + sample("bad.wav?x") + "\n");
    EXPECT_EQ(reference->getSampleMediaItem(), nullptr);
    EXPECT_EQ(held->getState(), engine::MediaItem::State::NOT_LOADED);
}

// The application may send a document whose audio files are gone or are no audio: the document is read,
// such a reference refers to nothing, and a line names the file and the reason.
TEST(EngineAudioFileReferenceTest, AFileThatCannotBeLoadedIsReportedAndRefersToNothing) {
    struct Case {
        std::string path;
        std::string reason;
    } const cases[] = {
        {sample("missing.wav"), "Could not open File: " + sample("missing.wav")},
        {sample("share.wav?7"), "Could not read wav File header."},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.path);
        auto reference = readReference(sample("replace.wav"));
        engine::SampleMediaItem* held = reference->getSampleMediaItem();
        ASSERT_NE(held, nullptr);
        testing::internal::CaptureStderr();
        reread(reference.get(), c.path);
        std::string const file = c.path.substr(0, c.path.rfind('?') == std::string::npos ? c.path.size() : c.path.rfind('?'));
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "Could not load the audio file " + file + ": " + c.reason + "\n");
        EXPECT_EQ(reference->getSampleMediaItem(), nullptr);
        EXPECT_EQ(held->getState(), engine::MediaItem::State::NOT_LOADED);
    }
}

} // namespace
