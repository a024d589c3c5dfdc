// The engine side of the sampler's resources: the data a player holds, the crossfaded level and the
// round-robin groups of a zone, and the multisample node's zone selection (always-play zones first, one
// least recently chosen round-robin zone per group, ages committed at the next visit without repeat),
// on real model objects whose node changes the test thread applies.
#include "model-gen/mavro_core/MultisampleResourceClass.h"
#include "model-gen/mavro_core/MultisampleZoneClass.h"
#include "model-gen/mavro_core/MultisampleZoneLogic.h"
#include "model-gen/mavro_core/SingleSampleResourceClass.h"
#include "model-gen/test/ComponentTestSupport.h"
#include "model-gen/test/ModelTestSupport.h"
#include "src/main/model-cpp/media/EngineAudioFileReference.h"
#include "src/main/model-cpp/sampler/MultiSampleResourceNode.h"
#include "src/main/model-cpp/sampler/MultisampleResource.h"
#include "src/main/model-cpp/sampler/MultisampleZone.h"
#include "src/main/model-cpp/sampler/MultisampleZoneNode.h"
#include "src/main/model-cpp/sampler/SamplerResourceData.h"
#include "src/main/model-cpp/sampler/SingleSampleResource.h"
#include "src/main/model-cpp/sampler/SingleSampleResourceNode.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using base::core::SmartPtr;
using mvr::core::MultisampleZone;
using mvr::core::MultisampleZoneLogic;
using mvr::core::SingleSampleResourceData;

// Copies what one visitor call delivered, without its two unnamed doubles. The data pointer takes
// no reference, so it serves for comparison while the sample lives.
struct Report {
    SingleSampleResourceData* data;
    float level;
    double p1;
    int index;
};

// Builds one multisample with its node hierarchy for each test. Model objects are edited inside
// change and the nodes are read directly; zones[i], samples[i] and the i-th zone node stay in step
// because add appends to all three.
class ZoneSelectionTest : public componenttest::NodeChangeFixture {
protected:
    void SetUp() override {
        NodeChangeFixture::SetUp();
        multi =
            modeltest::withDefaults<mvr::core::MultisampleResource>(mvr::core::MultisampleResourceClass::getInstance());
        node = dynamic_cast<mvr::core::MultiSampleResourceNode*>(multi->createEngineObjectNodeHierarchy());
        ASSERT_NE(node, nullptr);
    }
    void TearDown() override {
        // The references go inside a change and idle runs after it, so that what the model objects
        // held has been given back before the pools are checked.
        change([&] {
            zones.clear();
            samples.clear();
            multi = nullptr;
        });
        idle();
        expectPoolsBack();
        NodeChangeFixture::TearDown();
    }
    // A zone over keys [lo, hi] with every velocity and select, its own sample, at the end of the list.
    MultisampleZone* add(int lo, int hi, MultisampleZoneLogic* logic, double p1 = 0.0, bool withSample = true) {
        auto zone = modeltest::withDefaults<MultisampleZone>(mvr::core::MultisampleZoneClass::getInstance());
        auto sample = modeltest::withDefaults<mvr::core::SingleSampleResource>(
            mvr::core::SingleSampleResourceClass::getInstance());
        change([&] {
            zone->doSetLowKey(lo);
            zone->doSetHighKey(hi);
            zone->doSetLowSelect(0);
            zone->doSetHighSelect(127);
            zone->doSetZoneLogic(logic);
            zone->doSetZoneParameter1(p1);
            // A zone without a resource still has its sample pushed below, which keeps the indices
            // of samples and zones aligned.
            if (withSample)
                zone->doSetResource(sample.get());
            multi->doAddZone(zone.get(), multi->getZoneCount());
        });
        zones.push_back(zone);
        samples.push_back(sample);
        return zone.get();
    }
    mvr::core::MultisampleZoneNode* zoneNode(size_t i) const { return node->getZoneNodeAt(i); }
    // With repeat 0 the visit is a fresh one that commits the pending ages; a nonzero repeat
    // chooses again without committing.
    std::vector<Report> visit(int key, int repeat = 0, int velocity = 100, int select = 0) {
        std::vector<Report> reports;
        node->getData()->visitZones(key, velocity, select, repeat,
                                    [&](SingleSampleResourceData* d, float level, double p1, double, double, int i) {
                                        reports.push_back({d, level, p1, i});
                                    });
        return reports;
    }
    static std::vector<int> indices(std::vector<Report> const& reports) {
        std::vector<int> out;
        for (Report const& r : reports)
            out.push_back(r.index);
        return out;
    }

    SmartPtr<mvr::core::MultisampleResource> multi;
    // Borrowed from multi's hierarchy: the fixture does not delete it, and it must not be used
    // once TearDown has let multi go.
    mvr::core::MultiSampleResourceNode* node = nullptr;
    std::vector<SmartPtr<MultisampleZone>> zones;
    std::vector<SmartPtr<mvr::core::SingleSampleResource>> samples;
};

// In a band the level is the number of keys counted from the edge, divided by the band width plus
// one. From low key 60 with width 2, keys 60, 61 and 62 give 1/3, 2/3 and 3/3; below high key 100
// with width 3, key 99 gives 2/4. The two edges multiply, so the one-key zone at 64 gives 1/2
// times 1/2.
TEST_F(ZoneSelectionTest, EdgeBandsFadeLinearlyAndNeverReachZeroInside) {
    struct Case {
        int lo, hi, lowCf, highCf, key;
        float level;
        uint8_t groups;
    };
    // 0x55 and 0xaa have no bit in common, so a zone fading at its low edge and one fading at its
    // high edge do not compete for the same turn. Full level sets all eight bits, and a key
    // outside the range sets none.
    Case const cases[] = {
        {60, 100, 2, 0, 60, 1.0f / 3.0f, 0x55}, {60, 100, 2, 0, 61, 2.0f / 3.0f, 0x55}, {60, 100, 2, 0, 62, 1.0f, 0xff},
        {60, 100, 0, 0, 60, 1.0f, 0xff},        {64, 64, 1, 1, 64, 0.25f, 0x55},        {60, 100, 0, 3, 99, 0.5f, 0xaa},
        {60, 100, 2, 0, 59, 0.0f, 0x00},        {60, 100, 2, 0, 101, 0.0f, 0x00},
    };
    for (Case const& c : cases) {
        MultisampleZone* zone = add(c.lo, c.hi, MultisampleZoneLogic::ROUND_ROBIN);
        change([&] {
            zone->doSetLowKeyCf(c.lowCf);
            zone->doSetHighKeyCf(c.highCf);
        });
        // The zones of earlier cases stay in the list, so the newest one is asked through the last
        // node.
        auto* z = zoneNode(node->getZoneNodeCount() - 1);
        EXPECT_FLOAT_EQ(z->getCrossfadedLevel(c.key, 100, 0), c.level) << c.lo << " " << c.hi << " " << c.key;
        EXPECT_EQ(int(z->getRoundRobinMap(c.key, 100, 0)), int(c.groups)) << c.lo << " " << c.hi << " " << c.key;
        EXPECT_EQ(z->isWithinRange(c.key, 100, 0), c.level > 0.0f);
    }
}

// Equal ages go to the first zone in the list, so five fresh visits give 0, 1, 2, 3 and then 0, by
// then the oldest. A repeat leaves the last choice uncommitted and lands on it again; the next
// fresh visit commits it and moves on.
TEST_F(ZoneSelectionTest, RoundRobinTakesTurnsAndARepeatChoosesTheSameZoneAgain) {
    for (int i = 0; i < 4; ++i)
        add(0, 127, MultisampleZoneLogic::ROUND_ROBIN);
    std::vector<int> order;
    for (int n = 0; n < 5; ++n)
        for (int i : indices(visit(60)))
            order.push_back(i);
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 0}));
    EXPECT_EQ(indices(visit(60, 1)), std::vector<int>{0});
    EXPECT_EQ(indices(visit(60)), std::vector<int>{1});
    EXPECT_EQ(indices(visit(60, 1)), std::vector<int>{1});
    EXPECT_EQ(indices(visit(60, 1)), std::vector<int>{1});
    EXPECT_EQ(indices(visit(60)), std::vector<int>{2});
}

// At key 60 zone 2 drops out for want of a sample and zone 3 because it covers 70 to 80. Zone 1 is
// reported before zone 0 although it stands later in the list.
TEST_F(ZoneSelectionTest, AlwaysPlayZonesComeFirstAndZonesWithoutASampleAreSkipped) {
    add(0, 127, MultisampleZoneLogic::ROUND_ROBIN, 0.5);
    add(0, 127, MultisampleZoneLogic::ALWAYS_PLAY, 0.25);
    add(0, 127, MultisampleZoneLogic::ALWAYS_PLAY, 0.75, false);
    add(70, 80, MultisampleZoneLogic::ALWAYS_PLAY);
    auto const reports = visit(60);
    EXPECT_EQ(indices(reports), (std::vector<int>{1, 0}));
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[0].p1, 0.25);
    EXPECT_EQ(reports[1].p1, 0.5);
    EXPECT_EQ(reports[0].data, samples[1]->getNode()
                                   ? static_cast<mvr::core::SingleSampleResourceNode*>(samples[1]->getNode())->getData()
                                   : nullptr);
    EXPECT_EQ(reports[0].level, 1.0f);
}

TEST_F(ZoneSelectionTest, OnlySixtyFourChosenZonesAreCommittedAndAZoneChangeDropsThePending) {
    // One zone per key: visits with repeat set choose them all without committing.
    for (int key = 0; key < 70; ++key)
        add(key, key, MultisampleZoneLogic::ROUND_ROBIN);
    EXPECT_TRUE(visit(0).size() == 1);
    for (int key = 0; key < 70; ++key)
        ASSERT_EQ(indices(visit(key, 1)), std::vector<int>{key});
    // Zone 0 is pending twice, from the fresh visit and from its repeat, so the 64 entries are 0,
    // 0 and 1 to 62. Keys 63 to 69 were still reported above; what they lose is the commit.
    EXPECT_EQ(node->getPendingCount(), 64);
    visit(0);
    EXPECT_EQ(node->getVisitCounter(), 2);
    // The first visit's zone 0 and the 63 that followed it carry the counter of the first visit.
    for (int key = 0; key < 70; ++key)
        EXPECT_EQ(zoneNode(size_t(key))->getAge(), key < 63 ? 1 : 0) << key;

    // Commits zone 0 from the visit before and leaves zone 5 alone pending. Adding a zone clears
    // that entry, so zone 5 keeps age 1 from the first commit and does not get 3, the counter of
    // this visit.
    visit(5);
    EXPECT_EQ(node->getPendingCount(), 1);
    add(100, 100, MultisampleZoneLogic::ROUND_ROBIN);
    EXPECT_EQ(node->getPendingCount(), 0);
    visit(5);
    EXPECT_EQ(zoneNode(5)->getAge(), 1) << "the dropped commit left the age as it was";
}

TEST_F(ZoneSelectionTest, AnEmptyMultisampleStillCountsVisitsAndAnEmptyVisitorThrows) {
    EXPECT_TRUE(visit(60).empty());
    EXPECT_TRUE(visit(60, 1).empty());
    EXPECT_EQ(node->getVisitCounter(), 1);
    // The list holds no zone, so the throw cannot come from a report: an empty function is refused
    // even where it would not be called.
    EXPECT_THROW(node->getData()->visitZones(60, 100, 0, 0, mvr::core::ZoneVisitor()), std::bad_function_call);
    EXPECT_TRUE(visit(60).empty()) << "the visit that threw released the node";
}

TEST_F(ZoneSelectionTest, ASingleSampleReportsOnceAtFullLevelAndCountsItsVoices) {
    auto sample =
        modeltest::withDefaults<mvr::core::SingleSampleResource>(mvr::core::SingleSampleResourceClass::getInstance());
    auto* sampleNode = dynamic_cast<mvr::core::SingleSampleResourceNode*>(sample->createEngineObjectNodeHierarchy());
    ASSERT_NE(sampleNode, nullptr);
    // A counted hold, taken before the sample goes, so that the last decrease below still has an
    // object to work on.
    SmartPtr<SingleSampleResourceData> data = sampleNode->getData();
    for (int key : {0, 60, 127}) {
        std::vector<Report> reports;
        data->visitZones(key, 1, 127, 1,
                         [&](SingleSampleResourceData* d, float level, double p1, double, double, int i) {
                             reports.push_back({d, level, p1, i});
                         });
        ASSERT_EQ(reports.size(), 1u);
        EXPECT_EQ(reports[0].data, data.get());
        EXPECT_EQ(reports[0].level, 1.0f);
        EXPECT_EQ(reports[0].p1, 0.0);
        EXPECT_EQ(reports[0].index, 0);
    }
    // Data and node share one counter: 1 through the data, 2 through the node, and back to 1
    // through the data.
    EXPECT_EQ(data->increasePlaybackReferenceCount(), 1);
    EXPECT_EQ(sampleNode->increasePlaybackReferenceCount(), 2);
    EXPECT_EQ(data->decreasePlaybackReferenceCount(), 1);
    // The player's hold outlives the node.
    change([&] { sample = nullptr; });
    idle();
    EXPECT_EQ(data->decreasePlaybackReferenceCount(), 0);
    // The last reference must go before TearDown checks the pools.
    data = nullptr;
    idle();
}

TEST(PlaybackPathTest, TheOffsetFollowsTheLastQuestionMark) {
    struct Case {
        char const* path;
        char const* file;
        uint64_t offset;
    };
    // In "a?b?12" the last question mark splits, giving "a?b" and 12. With nothing after it, as in
    // "name?", the mark stays part of the file name and the offset is 0.
    Case const cases[] = {{"f?4096", "f", 4096}, {"a?b?12", "a?b", 12}, {"name?", "name?", 0}, {"plain", "plain", 0}};
    for (Case const& c : cases) {
        base::core::String file;
        // No row expects 99, so a split that left the offset unwritten would show.
        uint64_t offset = 99;
        ASSERT_TRUE(mvr::core::EngineAudioFileReference::splitPlaybackPath(base::core::String(c.path), file, offset))
            << c.path;
        EXPECT_EQ(modeltest::text(file), c.file) << c.path;
        EXPECT_EQ(offset, c.offset) << c.path;
    }
}

} // namespace
