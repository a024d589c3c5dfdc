// Clip content timelines: the packed 38-byte playback records reach the node whole, with audio notes'
// media resolved through the document's media managers into a side table (never into the records);
// shuffle, accent and time signature follow the model; clip automation is found by kind and value atom,
// and free run switches the cue markers its sequencers loop by.
#include "model-gen/mavro_core/AbsoluteClipAutomationTimelineClass.h"
#include "model-gen/mavro_core/AdditiveClipAutomationTimelineBase.h"
#include "model-gen/mavro_core/AdditiveClipAutomationTimelineClass.h"
#include "model-gen/mavro_core/AutomationTimelineClass.h"
#include "model-gen/mavro_core/ClipAutomationTimelineClass.h"
#include "model-gen/mavro_core/EngineAudioFileReferenceClass.h"
#include "model-gen/mavro_core/FloatAutomationEventTimelineClass.h"
#include "model-gen/mavro_core/InstrumentNoteClipContentTimelineClass.h"
#include "model-gen/mavro_core/MavroDocumentClass.h"
#include "model-gen/mavro_core/MediaManagerBase.h"
#include "model-gen/mavro_core/MediaManagerClass.h"
#include "model-gen/test/ComponentTestSupport.h"
#include "model-gen/test/MediaTestSupport.h"
#include "model-gen/test/TimelineTestSupport.h"
#include "src/main/cpp/io/Filename.h"
#include "src/main/cpp/io/MediaItem.h"
#include "src/main/cpp/io/WaveSampleFile.h"
#include "src/main/model-cpp/document/MavroDocument.h"
#include "src/main/model-cpp/media/EngineAudioFileReference.h"
#include "src/main/model-cpp/timeline/AudioNoteClipContentTimelineNode.h"
#include "src/main/model-cpp/timeline/ClipAutomationTimeline.h"
#include "src/main/model-cpp/timeline/ClipAutomationTimelineNode.h"
#include "src/main/model-cpp/timeline/ClipCueMarkerTimelineNode.h"
#include "src/main/model-cpp/timeline/FloatAutomationEventTimeline.h"
#include "src/main/model-cpp/timeline/FloatAutomationEventTimelineNode.h"
#include "src/main/model-cpp/timeline/InstrumentNoteClipContentTimeline.h"
#include "src/main/model-cpp/timeline/InstrumentNoteClipContentTimelineNode.h"
#include "src/main/model-cpp/timeline/PlaybackEventList.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

using base::core::SmartPtr;
using componenttest::make;
using mvr::core::ClipAutomationSelectorEnum;
using mvr::core::PlaybackEventList;
using mvr::core::PlaybackNoteEvent;

using Record = timelinetest::PlaybackRecord;
using timelinetest::pack;

// Gives each test a new clip and the engine node made from it. The tests change the clip inside
// change() and then read the node, which is how a value that got lost on the way shows up.
class ClipContentTimelineTest : public componenttest::NodeChangeFixture {
protected:
    void SetUp() override {
        NodeChangeFixture::SetUp();
        clip = make<mvr::core::InstrumentNoteClipContentTimeline>(
            mvr::core::InstrumentNoteClipContentTimelineClass::getInstance());
        // The returned hierarchy belongs to the test and is freed by the unique_ptr. The cast down
        // to the note clip node is unchecked and holds for this kind of clip.
        node.reset(static_cast<mvr::core::NoteClipContentTimelineNode*>(clip->createEngineObjectNodeHierarchy()));
    }
    // The reverse of SetUp: the node goes before the clip it was made from, and both go before the
    // base fixture takes its own support down.
    void TearDown() override {
        node.reset();
        clip = nullptr;
        NodeChangeFixture::TearDown();
    }

    SmartPtr<mvr::core::InstrumentNoteClipContentTimeline> clip;
    std::unique_ptr<mvr::core::NoteClipContentTimelineNode> node;
};

TEST_F(ClipContentTimelineTest, WholeRecordsReachTheNodeFieldByField) {
    std::vector<unsigned char> bytes;
    // The time, 3 shifted left by 31, needs more than 32 bits, so a shortened field would show.
    // 0x3f000000 holds the bits of 0.5f, which is read back as the first value below.
    pack(bytes, {int64_t(3) << 31, 1, 9, 60, 0, 0, 0x3f000000, 0, 0, 0});
    // Nearly every field has a value of its own, so two swapped fields or a wrong offset cannot
    // pass. The time is negative and the flags use their top bit, to catch a wrong sign or width.
    pack(bytes, {-5, 3, 0, 1, 7, 0xf0c1, 0x11223344, 0x55667788, 42, 77});
    bytes.push_back(0xee); // a trailing partial record is ignored
    // Two records of 38 bytes and the single stray byte. The list size is the whole part of 77 /
    // 38, which is 2.
    ASSERT_EQ(77u, bytes.size());
    change([&] { clip->doSetEnginePlaybackEvents(bytes); });
    PlaybackEventList const& list = *node->getPlaybackEvents();
    ASSERT_EQ(2u, list.size());
    EXPECT_EQ(1u, node->getContentIteration());
    EXPECT_EQ(int64_t(3) << 31, list[0].getTime());
    EXPECT_EQ(0.5f, list[0].getFirstValue());
    EXPECT_EQ(9, list[0].getChannel());
    EXPECT_EQ(60, list[0].getKey());
    PlaybackNoteEvent const& audio = list[1];
    EXPECT_EQ(-5, audio.getTime());
    EXPECT_EQ(3, audio.getKind());
    EXPECT_EQ(1, audio.getKey());
    EXPECT_EQ(7, audio.getExpressionType());
    EXPECT_EQ(0xf0c1, audio.getFlags());
    EXPECT_EQ(0x11223344u, audio.getFirstValueBits());
    EXPECT_EQ(0x55667788u, audio.getSecondValueBits());
    EXPECT_EQ(42, audio.getMediaFileId()) << "the application's id stays in the record";
    EXPECT_EQ(77, audio.getOnsetTimelineId());
    // The second record starts at byte 38 and must be the same bit for bit: whatever is looked up
    // for a note is kept beside the records.
    EXPECT_EQ(0, std::memcmp(bytes.data() + 38, audio.bytes(), 38));
    EXPECT_EQ(nullptr, list.getSampleMediaItem(1)) << "no document: no media";
    EXPECT_EQ(nullptr, list.getOnsetTimeline(1));
}

TEST_F(ClipContentTimelineTest, TheSameEventsAgainStillReplaceTheListAndCount) {
    std::vector<unsigned char> bytes;
    pack(bytes, {0, 1, 0, 60, 0, 0, 0, 0, 0, 0});
    change([&] { clip->doSetEnginePlaybackEvents(bytes); });
    // Kept only to compare addresses. The first list is not freed before idle(), so the second
    // cannot land on the same address and make the comparison fail by chance.
    PlaybackEventList const* first = node->getPlaybackEvents();
    change([&] { clip->doSetEnginePlaybackEvents(bytes); });
    // Equal content is no reason to skip the update: the count goes up with every set.
    EXPECT_EQ(2u, node->getContentIteration());
    EXPECT_NE(first, node->getPlaybackEvents());
    idle(); // the replaced list is freed here, off the audio thread
}

TEST_F(ClipContentTimelineTest, NotesOutsideTheMidiRangeAreDropped) {
    struct Case {
        uint8_t kind, channel, key;
        bool kept;
    };
    // The rows differ by kind. Kind 1 is kept on channel 15 and dropped on 16, kind 2 is dropped
    // for key 128 and kind 5 for channel 200, while kinds 3 and 7 pass with channels 99 and 255,
    // since the limits do not apply to them.
    Case const cases[] = {{1, 15, 127, true}, {1, 16, 60, false}, {2, 0, 128, false}, {5, 200, 0, false},
                          {5, 3, 3, true},    {3, 99, 1, true},   {7, 255, 255, true}};
    for (Case const& c : cases) {
        std::vector<unsigned char> bytes;
        pack(bytes, {0, c.kind, c.channel, c.key, 0, 0, 0, 0, 0, 0});
        // The caller owns the list it gets back. The cast gives the null its document type;
        // without a document the records are still read, only no media are found.
        std::unique_ptr<PlaybackEventList> list(
            PlaybackEventList::createFromArray(static_cast<mvr::core::MavroDocument const*>(nullptr), bytes.data(),
                                               bytes.size()));
        EXPECT_EQ(c.kept ? 1u : 0u, list->size()) << int(c.kind) << " " << int(c.channel) << " " << int(c.key);
    }
}

TEST_F(ClipContentTimelineTest, AMessageWithoutANodeFreesItsList) {
    // Unlike the fixture's clip, this one never has a node made for it, so its event list has no
    // receiver to take it over.
    auto orphan = make<mvr::core::InstrumentNoteClipContentTimeline>(
        mvr::core::InstrumentNoteClipContentTimelineClass::getInstance());
    // Exactly one record, all zero, so a list is really built and has to be freed.
    std::vector<unsigned char> bytes(38, 0);
    change([&] { orphan->doSetEnginePlaybackEvents(bytes); });
    // Nothing to see but the sanitizer's silence: the block and its list went together.
    delete new mvr::core::PlaybackEventsArguments(PlaybackEventList::createFromArray(
        static_cast<mvr::core::MavroDocument const*>(nullptr), bytes.data(), bytes.size()));
}

TEST_F(ClipContentTimelineTest, ShuffleAccentAndTimeSignatureFollowTheModel) {
    change([&] {
        clip->doSetShuffle(true);
        clip->doSetAccent(0.75);
        clip->doSetTimeSignature(0x10000034);
    });
    EXPECT_TRUE(node->getShuffle());
    EXPECT_EQ(0.75, node->getAccent());
    // The number has to arrive unchanged. The start time of 0 and the answer that it is no clip
    // time signature come from the node, as the model was given only the number.
    EXPECT_EQ(0x10000034, node->getTimeSignature().getValue());
    EXPECT_EQ(0, node->getTimeSignature().getStartTime());
    EXPECT_FALSE(node->getTimeSignature().isClipTimeSignature());
    EXPECT_EQ(4u, node->getNumChildTypes());
}

TEST_F(ClipContentTimelineTest, ClipAutomationIsFoundByKindAndFreeRunMovesItsLoop) {
    auto automation = make<mvr::core::AdditiveClipAutomationTimelineBase>(
        mvr::core::AdditiveClipAutomationTimelineClass::getInstance());
    auto events = make<mvr::core::FloatAutomationEventTimeline>(
        mvr::core::FloatAutomationEventTimelineClass::getInstance());
    // Puts the event timeline in place before the automation joins the clip, so that the node made
    // on joining already has the event timeline node used below.
    mvr::core::AutomationTimelineClass::getInstance()->getAutomationEventTimelineRelationshipDefinition()->initValue(
        automation.get(), events.get());
    change([&] {
        clip->doAddAdditiveAutomationTimeline(automation.get(), 0);
    });
    // The size_t picks the lookup by index, where a plain 0 could also be read as a null pointer.
    // The nullptr in the next calls picks the lookup by value atom.
    auto* automationNode = node->getAutomationTimeline(size_t(0), ClipAutomationSelectorEnum::ADDITIVE);
    ASSERT_NE(nullptr, automationNode);
    // No value atom was set on this automation, so looking for null finds it, though only under
    // its own kind.
    EXPECT_EQ(automationNode, node->getAutomationTimeline(nullptr, ClipAutomationSelectorEnum::ADDITIVE));
    EXPECT_EQ(nullptr, node->getAutomationTimeline(nullptr, ClipAutomationSelectorEnum::MULTIPLICATIVE));
    // A selector outside the known kinds gives null like any other miss by atom. A miss by index,
    // as on the next line, throws out_of_range instead.
    EXPECT_EQ(nullptr, node->getAutomationTimeline(nullptr, ClipAutomationSelectorEnum(7)));
    EXPECT_THROW(node->getAutomationTimeline(size_t(0), ClipAutomationSelectorEnum::ABSOLUTE), std::out_of_range);

    // Two sequencers play the same timeline, because a change of free run has to reach each one
    // that is playing and not just the first.
    timelinetest::RecordingSequencer first, second;
    automationNode->getAutomationEventTimeline()->startPlayingInSequencer(&first);
    automationNode->getAutomationEventTimeline()->startPlayingInSequencer(&second);
    change([&] { automation->doSetFreeRun(true); });
    EXPECT_EQ(std::vector<std::string>{"loop"}, first.take());
    EXPECT_EQ(std::vector<std::string>{"loop"}, second.take());
    EXPECT_TRUE(automationNode->isFreeRun());
    change([&] { automation->doSetFreeRun(false); });
    // Exactly one entry again: take() empties the record, so this is the loop change from
    // switching free run off and not the earlier one.
    EXPECT_EQ(std::vector<std::string>{"loop"}, first.take());
    // With free run off the automation loops by the clip's own cue markers again. The cast brings
    // both pointers to one type for the comparison.
    EXPECT_EQ(static_cast<mvr::core::CueMarkerTimelineNode*>(node->getCueMarkerTimeline()),
              automationNode->getEffectiveCueMarkerTimeline());
    // The sequencers are locals and are gone before TearDown frees the node, so the timeline must
    // let go of them first.
    automationNode->getAutomationEventTimeline()->stopPlayingInSequencer(&first);
    automationNode->getAutomationEventTimeline()->stopPlayingInSequencer(&second);

    // Clearing takes the node out before the model lets the automation go.
    change([&] { clip->doClearAdditiveAutomationTimelines(); });
    EXPECT_EQ(0u, node->getChildNodeCount(2));
    // Drops the test's own reference inside a change, after the node has left the clip; idle()
    // then lets the remaining cleanup run.
    change([&] { automation = nullptr; });
    idle();
}

TEST_F(ClipContentTimelineTest, AudioNotesFindTheirMediaInTheDocumentThenInThePreview) {
    std::string const path = mediatest::silentWave();
    auto document = make<mvr::core::MavroDocument>(mvr::core::MavroDocumentClass::getInstance());
    auto media = make<mvr::core::MediaManagerBase>(mvr::core::MediaManagerClass::getInstance());
    auto preview = make<mvr::core::MediaManagerBase>(mvr::core::MediaManagerClass::getInstance());
    auto* dc = mvr::core::MavroDocumentClass::getInstance();
    dc->getMediaManagerRelationshipDefinition()->initValue(document.get(), media.get());
    dc->getPreviewMediaManagerRelationshipDefinition()->initValue(document.get(), preview.get());
    auto inDocument = mediatest::reference(path, 5);
    // The suffix names the same wave from byte 0, so this reference and the plain path share one
    // media item although their ids differ.
    auto inPreview = mediatest::reference(path + "?0", 6);
    // Id 5 is in both managers but leads to the same file, so this case cannot tell which manager
    // answered. The next test uses two files for that.
    auto alsoFive = mediatest::reference(path, 5);
    media->doAddEngineAudioFileReference(inDocument.get(), 0);
    preview->doAddEngineAudioFileReference(alsoFive.get(), 0);
    preview->doAddEngineAudioFileReference(inPreview.get(), 1);
    ASSERT_NE(nullptr, inDocument->getSampleMediaItem());

    std::vector<unsigned char> bytes;
    // Three audio notes: 5 is in the document's media, 6 only in the preview's and 9 in neither.
    // Each also names onset timeline 1, which does not exist here.
    for (int32_t id : {5, 6, 9})
        pack(bytes, {0, 3, 0, 0, 0, 0, 0, 0, id, 1});
    std::unique_ptr<PlaybackEventList> list(PlaybackEventList::createFromArray(
        static_cast<mvr::core::MavroDocument const*>(document.get()), bytes.data(), bytes.size()));
    ASSERT_EQ(3u, list->size());
    EXPECT_EQ(inDocument->getSampleMediaItem(), list->getSampleMediaItem(0));
    EXPECT_EQ(inPreview->getSampleMediaItem(), list->getSampleMediaItem(1));
    EXPECT_EQ(nullptr, list->getSampleMediaItem(2));
    EXPECT_EQ(nullptr, list->getOnsetTimeline(0)) << "no onset timeline with that id";
    // Counted while the list is alive, so its references are included: one for the note with id 5
    // and one for id 6. The note with id 9 found nothing and holds none.
    size_t const held = inDocument->getSampleMediaItem()->getReferenceCount();
    list.reset();
    // Both found notes name the same file at byte 0, which is one shared item.
    EXPECT_EQ(held - 2, inDocument->getSampleMediaItem()->getReferenceCount()) << "the list held a reference each";
}

TEST_F(ClipContentTimelineTest, TheDocumentLooksUpAMediaItemInItsMediaThenInThePreview) {
    std::string const documentPath = mediatest::silentWave();
    // A second file, so that the two managers lead to different items for id 5; the ASSERT_NE
    // below makes sure of it.
    std::string const previewPath = mediatest::silentWave();
    auto document = make<mvr::core::MavroDocument>(mvr::core::MavroDocumentClass::getInstance());
    auto* dc = mvr::core::MavroDocumentClass::getInstance();
    auto const* lookup = static_cast<mvr::core::MavroDocument const*>(document.get());
    EXPECT_EQ(nullptr, lookup->getSampleMediaItemWithID(5)) << "a document without media managers";

    auto media = make<mvr::core::MediaManagerBase>(mvr::core::MediaManagerClass::getInstance());
    auto preview = make<mvr::core::MediaManagerBase>(mvr::core::MediaManagerClass::getInstance());
    dc->getMediaManagerRelationshipDefinition()->initValue(document.get(), media.get());
    dc->getPreviewMediaManagerRelationshipDefinition()->initValue(document.get(), preview.get());
    auto five = mediatest::reference(documentPath, 5);
    auto previewFive = mediatest::reference(previewPath, 5);
    auto six = mediatest::reference(previewPath, 6);
    media->doAddEngineAudioFileReference(five.get(), 0);
    preview->doAddEngineAudioFileReference(previewFive.get(), 0);
    preview->doAddEngineAudioFileReference(six.get(), 1);
    ASSERT_NE(nullptr, five->getSampleMediaItem());
    ASSERT_NE(nullptr, six->getSampleMediaItem());
    ASSERT_NE(five->getSampleMediaItem(), six->getSampleMediaItem());

    struct Case {
        int32_t id;
        engine::SampleMediaItem* expected;
    } const cases[] = {{5, five->getSampleMediaItem()}, // the document's media come before the preview's
                       {6, six->getSampleMediaItem()},
                       {7, nullptr},
                       {0, nullptr}};
    // Id 5 exists in both managers with different items, so its row checks the order of the
    // lookup. Ids 7 and 0 are in neither and must give null.
    for (Case const& c : cases)
        EXPECT_EQ(c.expected, lookup->getSampleMediaItemWithID(c.id)) << c.id;

    // With the document's 5 gone, the same id now falls through to the preview's item, so the
    // lookup must follow the lists as they are at the time of the call.
    media->doRemoveEngineAudioFileReference(five.get(), 0, true);
    EXPECT_EQ(previewFive->getSampleMediaItem(), lookup->getSampleMediaItemWithID(5));
    // Removes the whole directory around each wave and not just the file, which relies on
    // silentWave() putting its file into a directory that holds nothing else of value.
    for (std::string const& path : {documentPath, previewPath})
        std::filesystem::remove_all(std::filesystem::path(path).parent_path());
}

} // namespace
