// Audio file references of the document on the engine's media items: the path is split at its last "?"
// into file and byte offset, equal files and offsets share one item, and the reference is remade on every
// read and released with the object or an empty path.
#include "model-gen/mavro_core/EngineAudioFileReferenceClass.h"
#include "model-gen/test/ModelTestSupport.h"
#include "src/main/cpp/io/Filename.h"
#include "src/main/cpp/io/MediaItem.h"
#include "src/main/cpp/io/MediaManager.h"
#include "src/main/model-cpp/media/EngineAudioFileReference.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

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
        // Nothing, or no number, after the mark gives no offset to read from.
        {"/s/a.wav?", false, "/s/a.wav", 0},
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
    auto first = readReference("/samples/share.wav?1024");
    auto second = readReference("/samples/share.wav?1024");
    auto start = readReference("/samples/share.wav");
    engine::SampleMediaItem* item = first->getSampleMediaItem();
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(second->getSampleMediaItem(), item);
    EXPECT_NE(start->getSampleMediaItem(), item);
    EXPECT_EQ(modeltest::text(item->getFilename().getPath()), "/samples/share.wav");
    EXPECT_EQ(item->getFileOffset(), 1024u);
    EXPECT_EQ(start->getSampleMediaItem()->getFileOffset(), 0u);
    EXPECT_EQ(item->getReferenceCount(), 2u);
    EXPECT_EQ(item->getState(), engine::MediaItem::State::LOADED);
    EXPECT_EQ(engine::MediaManager::findLoadedMediaItem(engine::Filename("/samples/share.wav"), 1024), item);

    // The item stays loaded while any reference remains, and only then unloads.
    first = SmartPtr<EngineAudioFileReference>();
    EXPECT_EQ(item->getReferenceCount(), 1u);
    EXPECT_EQ(item->getState(), engine::MediaItem::State::LOADED);
    second = SmartPtr<EngineAudioFileReference>();
    EXPECT_EQ(item->getState(), engine::MediaItem::State::NOT_LOADED);
    // A later request finds the same item again and loads it anew.
    auto again = readReference("/samples/share.wav?1024");
    EXPECT_EQ(again->getSampleMediaItem(), item);
    EXPECT_EQ(item->getState(), engine::MediaItem::State::LOADED);
}

TEST(EngineAudioFileReferenceTest, ReadingAgainReplacesTheReferenceAndAnEmptyPathReleasesIt) {
    auto reference = readReference("/samples/replace.wav");
    engine::SampleMediaItem* before = reference->getSampleMediaItem();
    ASSERT_NE(before, nullptr);
    // The same file read again: one new reference replaces the old one, the item never unloads.
    reread(reference.get(), "/samples/replace.wav");
    EXPECT_EQ(reference->getSampleMediaItem(), before);
    EXPECT_EQ(before->getReferenceCount(), 1u);
    EXPECT_EQ(before->getState(), engine::MediaItem::State::LOADED);

    reread(reference.get(), "/samples/other.wav?44");
    EXPECT_NE(reference->getSampleMediaItem(), before);
    EXPECT_EQ(before->getState(), engine::MediaItem::State::NOT_LOADED);

    engine::SampleMediaItem* other = reference->getSampleMediaItem();
    reread(reference.get(), "");
    EXPECT_EQ(reference->getSampleMediaItem(), nullptr);
    EXPECT_EQ(other->getReferenceCount(), 0u);
    EXPECT_EQ(engine::MediaManager::createMediaRef(engine::Filename(""), 0), nullptr);
}

TEST(EngineAudioFileReferenceTest, APathWithoutAValidOffsetIsReportedAndRefersToNothing) {
    auto reference = readReference("/samples/bad.wav");
    engine::SampleMediaItem* held = reference->getSampleMediaItem();
    testing::internal::CaptureStderr();
    reread(reference.get(), "/samples/bad.wav?");
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Refused the playback path of an audio file reference (no valid byte offset): /samples/bad.wav?\n");
    EXPECT_EQ(reference->getSampleMediaItem(), nullptr);
    EXPECT_EQ(held->getState(), engine::MediaItem::State::NOT_LOADED);
}

} // namespace
