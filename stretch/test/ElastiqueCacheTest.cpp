// The élastique instance cache on the recording kit fake (one case on the kit over Rubber Band):
// reservations, deficits, a reservation lowered while its instances are lent and topped up, the
// empty-queue and full-queue paths, a kit that cannot make instances, the document's cache, and threads
// sharing a pool.
#include "base/test/HangBound.h"
#include "src/main/cpp/test/RealtimeAllocationHook.h"
#include "src/main/model-cpp/document/MavroDocument.h"
#include "stretch/BackgroundProcessingTimeStretchEngine.h"
#include "stretch/ElastiqueInstanceCache.h"
#include "stretch/test/KitFake.h"
#include "stretch/test/StretchTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <optional>
#include <set>
#include <sstream>
#include <thread>

using namespace mvr::core;

namespace {

using Calls = std::vector<std::string>;

TEST(ElastiqueInstanceCache, ReservingTwoTracksMakesSixInstancesOfEachLayout) {
    stretchtest::EngineFixture engine(64);
    kitfake::Installed kit;
    ElastiqueInstanceCache cache;
    EXPECT_EQ(&cache, ElastiqueInstanceCache::getInstance());
    cache.setReservedElastiqueEcoInstances(2);
    ASSERT_EQ(24u, kit.log.calls.size());
    for (size_t i = 0; i < 24; i += 2) {
        bool const stereo = i >= 12;
        EXPECT_EQ(stereo ? "CreateInstance(64,2,48000,2,0.115000002)" : "CreateInstance(64,1,48000,2,0.115000002)",
                  kit.log.calls[i]);
        EXPECT_EQ("SetStereoInputMode(0)", kit.log.calls[i + 1]);
    }
    EXPECT_EQ(6, cache.pool(2)->reservedMono());
    EXPECT_EQ(6, cache.pool(2)->reservedStereo());
    // The pools by kit mode: pro 0, default 1, eco 2, solo 3.
    cache.setReservedElastiqueInstances(1);
    cache.setReservedElastiqueProInstances(0);
    cache.setReservedElastiqueSoloInstances(1);
    EXPECT_EQ(3, cache.pool(1)->reservedMono());
    EXPECT_EQ(0, cache.pool(0)->reservedMono());
    EXPECT_EQ(3, cache.pool(3)->reservedStereo());
    EXPECT_EQ(nullptr, cache.pool(4));
    EXPECT_EQ(nullptr, cache.allocate(1, 7));
}

TEST(ElastiqueInstanceCache, LoweringWhileEverythingIsBorrowedRaisesDeficitsTheTopUpPaysOnceTheyAreBack) {
    stretchtest::EngineFixture engine(64);
    kitfake::Installed kit;
    ElastiqueInstanceCache cache;
    cache.setReservedElastiqueInstances(1);
    std::vector<ElastiqueInstance*> borrowed;
    for (int i = 0; i < 3; ++i) {
        borrowed.push_back(cache.allocate(1, 1));
        borrowed.push_back(cache.allocate(2, 1));
    }
    EXPECT_EQ(6, kit.log.created) << "all came from the queues";
    EXPECT_EQ(3, cache.pool(1)->lentMono());
    cache.setReservedElastiqueInstances(0);
    EXPECT_EQ(3, cache.pool(1)->monoDeficit());
    EXPECT_EQ(3, cache.pool(1)->stereoDeficit());
    EXPECT_EQ(0, kit.log.destroyed);
    // The returning thread queues them; the object-manager thread's top-up destroys them.
    for (ElastiqueInstance* instance : borrowed)
        cache.free(instance);
    EXPECT_EQ(0, kit.log.destroyed);
    EXPECT_EQ(3, cache.pool(1)->queuedStereo());
    EXPECT_EQ(0, cache.topUp());
    EXPECT_EQ(6, kit.log.destroyed);
    EXPECT_EQ(0, cache.pool(1)->monoDeficit());
    EXPECT_EQ(0, cache.pool(1)->stereoDeficit());
    EXPECT_EQ(0, cache.pool(1)->queuedMono());
    EXPECT_EQ(0, cache.pool(1)->queuedStereo());
}

// Instances lent to stretch tasks (a thread of the test) in two rounds with a top-up after each, so that
// some are lent beyond the first reservation of two tracks, all from the queues, and the queues hold that
// reservation again; then the reservation is changed as the case has it, and the instances come back on two
// other threads. The lending and the returning threads allocate and free nothing, and once everything is
// back the top-up leaves no more queued than the last reservation, having destroyed the rest on the
// object-manager thread (the test's).
struct Lowering {
    char const* name;
    int mono;
    int stereo;
    std::vector<int> reservations;
    bool realKit = false;
};

void PrintTo(Lowering const& lowering, std::ostream* out) {
    *out << lowering.name;
}

class ElastiqueReservationLowered : public testing::TestWithParam<Lowering> {};

TEST_P(ElastiqueReservationLowered, LeavesNoMoreQueuedThanTheNewReservationOnceTheInstancesAreBack) {
    Lowering const c = GetParam();
    stretchtest::EngineFixture engine(64);
    std::optional<kitfake::Installed> kit;
    if (!c.realKit) {
        kit.emplace();
        kit->log.quiet = true;
    }
    constexpr int ECO = 2;
    ElastiqueInstanceCache cache;
    ElastiqueInstanceCache::InstancePool* pool = cache.pool(ECO);
    cache.setReservedElastiqueEcoInstances(2);
    std::vector<ElastiqueInstance*> lent;
    lent.reserve(size_t(c.mono + c.stereo));
    std::vector<std::thread::id> lenders;
    for (int round = 0; round < 2; ++round) {
        long allocations = -1;
        long frees = -1;
        std::thread task([&, round] {
            enginetest::startCountingAllocationsOnThisThread();
            for (int layout = 1; layout <= 2; ++layout) {
                int const wanted = layout == 1 ? c.mono : c.stereo;
                int const first = std::min(wanted, 6);
                for (int i = round == 0 ? 0 : first; i < (round == 0 ? first : wanted); ++i)
                    lent.push_back(cache.allocate(layout, ECO));
            }
            allocations = enginetest::stopCountingAllocations();
            frees = enginetest::countedFrees();
        });
        lenders.push_back(task.get_id());
        task.join();
        // Every instance lent came from a queue, the ones beyond the first reservation too.
        EXPECT_EQ(0, allocations) << round;
        EXPECT_EQ(0, frees) << round;
        cache.topUp();
        ASSERT_EQ(6, pool->queuedMono()) << round;
        ASSERT_EQ(6, pool->queuedStereo()) << round;
    }
    EXPECT_EQ(0, pool->misses());
    ASSERT_EQ(size_t(c.mono + c.stereo), lent.size());
    EXPECT_EQ(c.mono, pool->lentMono());
    EXPECT_EQ(c.stereo, pool->lentStereo());
    if (kit) {
        std::lock_guard<std::mutex> lock(kit->log.creatorsMutex);
        for (std::thread::id const& lender : lenders)
            EXPECT_EQ(0, std::count(kit->log.creators.begin(), kit->log.creators.end(), lender));
        EXPECT_EQ(0, kit->log.destroyed);
    }
    for (int tracks : c.reservations)
        cache.setReservedElastiqueEcoInstances(tracks);
    int const kept = 3 * c.reservations.back();
    EXPECT_LE(pool->queuedMono(), kept);
    EXPECT_LE(pool->queuedStereo(), kept);

    int const destroyedBefore = kit ? kit->log.destroyed.load() : 0;
    // The returns, on two threads, each counting what it allocates and frees.
    long allocations[2] = {-1, -1};
    long frees[2] = {-1, -1};
    std::vector<std::thread> returning;
    for (int t = 0; t < 2; ++t)
        returning.emplace_back([&, t] {
            enginetest::startCountingAllocationsOnThisThread();
            for (size_t i = size_t(t); i < lent.size(); i += 2)
                cache.free(lent[i]);
            allocations[t] = enginetest::stopCountingAllocations();
            frees[t] = enginetest::countedFrees();
        });
    for (std::thread& t : returning)
        t.join();
    for (int t = 0; t < 2; ++t) {
        EXPECT_EQ(0, allocations[t]) << "returning thread " << t;
        EXPECT_EQ(0, frees[t]) << "returning thread " << t;
    }
    EXPECT_EQ(0, pool->lentMono());
    EXPECT_EQ(0, pool->lentStereo());
    if (kit) {
        EXPECT_EQ(destroyedBefore, kit->log.destroyed) << "a return destroyed an instance";
    }

    EXPECT_EQ(0, cache.topUp()) << "what came back fills the queues";
    EXPECT_EQ(kept, pool->queuedMono());
    EXPECT_EQ(kept, pool->queuedStereo());
    EXPECT_EQ(0, pool->monoDeficit());
    EXPECT_EQ(0, pool->stereoDeficit());
    if (kit) {
        EXPECT_EQ(kit->log.created - 2 * kept, kit->log.destroyed);
    }
    // Later top-ups keep it so.
    EXPECT_EQ(0, cache.topUp());
    EXPECT_EQ(kept, pool->queuedStereo());
}

INSTANTIATE_TEST_SUITE_P(ElastiqueInstanceCache, ElastiqueReservationLowered,
                         testing::Values(Lowering{"AllLentLoweredToNone", 6, 6, {0}},
                                         Lowering{"SomeLentLoweredToOneTrack", 2, 4, {1}},
                                         Lowering{"LentBeyondTheReservationLoweredToOneTrack", 3, 8, {1}},
                                         Lowering{"LoweredToNoneAndRaisedToOneTrackBeforeTheyAreBack", 6, 6, {0, 1}},
                                         Lowering{"LoweredTwice", 4, 7, {1, 0}},
                                         Lowering{"OnTheRubberBandKit", 2, 5, {1}, true}),
                         [](testing::TestParamInfo<Lowering> const& info) { return std::string(info.param.name); });

TEST(ElastiqueInstanceCache, AnEmptyQueueMakesAnInstanceThatJoinsTheQueueOnItsReturn) {
    stretchtest::EngineFixture engine(64);
    kitfake::Installed kit;
    ElastiqueInstanceCache cache;
    ElastiqueInstance* fresh = cache.allocate(2, 3);
    ASSERT_NE(nullptr, fresh);
    EXPECT_EQ(2, fresh->channels);
    EXPECT_EQ(3, fresh->kitMode);
    EXPECT_EQ((Calls{"CreateInstance(64,2,48000,3,0.115000002)", "SetStereoInputMode(0)"}), kit.log.calls);
    cache.free(fresh);
    EXPECT_EQ(0, kit.log.destroyed);
    EXPECT_EQ(fresh, cache.allocate(2, 3));
    EXPECT_EQ(1, kit.log.created);
    cache.free(fresh);
}

TEST(ElastiqueInstanceCache, AnAllocateThatFindsNoInstanceMadeIsAMissReportedOnce) {
    stretchtest::EngineFixture engine(64);
    kitfake::Installed kit;
    kit.log.quiet = true;
    ElastiqueInstanceCache cache;
    cache.setReservedElastiqueInstances(1);
    std::vector<ElastiqueInstance*> lent;
    for (int i = 0; i < 3; ++i)
        lent.push_back(cache.allocate(2, 1));
    std::ostringstream none;
    cache.reportMisses(none);
    EXPECT_EQ("", none.str());
    EXPECT_EQ(0, cache.misses());
    lent.push_back(cache.allocate(2, 1));
    lent.push_back(cache.allocate(1, 3));
    EXPECT_EQ(1, cache.pool(1)->misses());
    EXPECT_EQ(1, cache.pool(3)->misses());
    std::ostringstream first;
    cache.reportMisses(first);
    EXPECT_EQ("Real-time: élastique instance misses 2: kit instances were made on a stretch task, none being made "
              "ahead\n",
              first.str());
    lent.push_back(cache.allocate(2, 1));
    std::ostringstream again;
    cache.reportMisses(again);
    EXPECT_EQ("", again.str()) << "the first time only";
    for (ElastiqueInstance* instance : lent)
        cache.free(instance);
}

TEST(ElastiqueInstanceCache, AKitThatCannotMakeInstancesLeavesTheReservationShortAndAllocateNull) {
    stretchtest::EngineFixture engine(64);
    kitfake::Installed kit;
    kit.log.failCreate = true;
    ElastiqueInstanceCache cache;
    cache.setReservedElastiqueInstances(2);
    EXPECT_EQ(0, cache.pool(1)->reservedMono());
    EXPECT_EQ(0, cache.pool(1)->reservedStereo());
    EXPECT_EQ(nullptr, cache.allocate(1, 1));
    // Once the kit recovers, the next reservation makes them.
    kit.log.failCreate = false;
    cache.setReservedElastiqueInstances(2);
    EXPECT_EQ(6, cache.pool(1)->reservedMono());
    EXPECT_EQ(6, cache.pool(1)->reservedStereo());
}

TEST(ElastiqueInstanceCache, AReturnIntoAFullQueueDestroysTheInstance) {
    stretchtest::EngineFixture engine(64);
    kitfake::Installed kit;
    kit.log.quiet = true;
    {
        ElastiqueInstanceCache cache;
        std::vector<ElastiqueInstance*> made;
        for (int i = 0; i < ElastiqueInstanceCache::QUEUE_SLOTS + 1; ++i)
            made.push_back(cache.allocate(1, 0));
        for (ElastiqueInstance* instance : made)
            cache.free(instance);
        EXPECT_EQ(1, kit.log.destroyed);
    }
    EXPECT_EQ(kit.log.created, kit.log.destroyed) << "the cache frees what its queues hold";
}

TEST(ElastiqueInstanceCache, TheDocumentMakesItsCacheOnceAndAppliesItsTrackCounts) {
    stretchtest::EngineFixture engine(64);
    kitfake::Installed kit;
    kit.log.quiet = true;
    MavroDocument document;
    document.setElastiqueTrackCount(1);
    document.setElastiqueSoloTrackCount(2);
    EXPECT_EQ(nullptr, document.getElastiqueInstanceCache());
    EngineObjectNode* node = document.doCreateNode();
    ElastiqueInstanceCache* cache = document.getElastiqueInstanceCache();
    ASSERT_NE(nullptr, cache);
    EXPECT_EQ(3, cache->pool(1)->reservedMono());
    EXPECT_EQ(6, cache->pool(3)->reservedStereo());
    EXPECT_EQ(0, cache->pool(0)->reservedMono());
    // A change from the peer arrives through the hooks.
    document.doSetElastiqueProTrackCount(1);
    document.doSetElastiqueSoloTrackCount(0);
    EXPECT_EQ(1, document.getElastiqueProTrackCount());
    EXPECT_EQ(3, cache->pool(0)->reservedStereo());
    EXPECT_EQ(0, cache->pool(3)->reservedMono());
    EngineObjectNode* again = document.doCreateNode();
    EXPECT_EQ(cache, document.getElastiqueInstanceCache());
    delete again;
    delete node;
}

TEST(ElastiqueInstanceCache, ATopUpMakesAgainWhatWasTakenAndReturnsJoinBeyondTheReservation) {
    stretchtest::EngineFixture engine(64);
    kitfake::Installed kit;
    kit.log.quiet = true;
    ElastiqueInstanceCache cache;
    cache.setReservedElastiqueInstances(1);
    ElastiqueInstanceCache::InstancePool* pool = cache.pool(1);
    EXPECT_EQ(3, pool->queuedStereo());
    EXPECT_EQ(0, cache.topUp()) << "nothing taken, nothing made";
    ElastiqueInstance* a = cache.allocate(2, 1);
    ElastiqueInstance* b = cache.allocate(2, 1);
    ElastiqueInstance* c = cache.allocate(1, 1);
    EXPECT_EQ(1, pool->queuedStereo());
    EXPECT_EQ(2, pool->queuedMono());
    EXPECT_EQ(6, kit.log.created);
    EXPECT_EQ(3, cache.topUp());
    EXPECT_EQ(3, pool->queuedStereo());
    EXPECT_EQ(3, pool->queuedMono());
    EXPECT_EQ(3, pool->reservedStereo()) << "the reservation is what it was";
    for (ElastiqueInstance* instance : {a, b, c})
        cache.free(instance);
    EXPECT_EQ(5, pool->queuedStereo());
    EXPECT_EQ(4, pool->queuedMono());
    EXPECT_EQ(0, cache.topUp());
    // Giving the reservation up gives up the whole queue, what came back beyond it included; without a
    // reservation nothing is made ahead; the pools of the other modes are topped up alike.
    cache.setReservedElastiqueInstances(0);
    EXPECT_EQ(9, kit.log.destroyed);
    EXPECT_EQ(0, pool->queuedStereo());
    EXPECT_EQ(0, pool->queuedMono());
    cache.free(cache.allocate(2, 0));
    EXPECT_EQ(0, cache.topUp());
    cache.setReservedElastiqueSoloInstances(1);
    ElastiqueInstance* kept = cache.allocate(1, 3);
    EXPECT_EQ(1, cache.topUp());
    EXPECT_EQ(3, cache.pool(3)->queuedMono());
    EXPECT_EQ(9, kit.log.destroyed) << "only the default pool's instances, given up";
    cache.free(kept);
}

// One track's reservation (three stereo instances) and eight élastique voices on it, started one after
// another on the real "Audio Task" pool while the object-manager thread tops the reservation up: every
// voice sounds from its first block, no kit instance is made on a stretch task, and once all play nothing
// allocates anywhere, the top-ups included.
TEST(ElastiqueInstanceCacheStress, MoreVoicesOnOneTrackThanItsReservationEachSoundFromTheirFirstBlock) {
    stretchtest::EngineFixture fixture(64, false);
    kitfake::Installed kit;
    kit.log.quiet = true;
    engine::test::TemporaryDirectory dir;
    std::string const path = dir.file("source.wav");
    stretchtest::writeWave(path, 400000, 2, 48000);
    stretchtest::OpenedStream stream(path);
    ElastiqueInstanceCache cache;
    cache.setReservedElastiqueInstances(1);
    std::atomic<bool> quit{false};
    std::thread objectManager([&] {
        while (!quit.load()) {
            cache.topUp();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });
    auto const wait = [](auto const& condition) {
        for (auto const until = testsupport::hangDeadline(); !condition() && std::chrono::steady_clock::now() < until;)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return condition();
    };
    constexpr int VOICES = 8;
    std::vector<base::core::SmartPtr<BackgroundProcessingTimeStretchEngine>> voices;
    stretchtest::Clock clock;
    std::vector<float> out(128);
    // One block of every voice playing, each once its task has finished; the first frame of `listen`'s.
    auto const block = [&](size_t listen, bool settle = true) {
        int64_t const deadline = int64_t(clock.context.getIteration()) + 2;
        float first = 0.0f;
        for (size_t v = 0; v < voices.size(); ++v) {
            std::fill(out.begin(), out.end(), 0.0f);
            EXPECT_TRUE(voices[v]->process(&clock.context, out.data(), 0, 64, false)) << v;
            if (v == listen)
                first = out[0];
        }
        clock.next();
        for (auto& voice : voices)
            for (auto const until = testsupport::hangDeadline();
                 settle && voice->getCompletedDeadline() < deadline && std::chrono::steady_clock::now() < until;)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return first;
    };
    for (int v = 0; v < VOICES; ++v) {
        ASSERT_TRUE(wait([&] { return cache.pool(1)->queuedStereo() >= 3; })) << v;
        voices.emplace_back(new BackgroundProcessingTimeStretchEngine);
        auto& voice = voices.back();
        voice->setAudioProcessingDelay(128);
        voice->setWarpMode(WarpModeEnum::ELASTIQUE, WarpGrainSizeEnum(1));
        voice->start(stream.get(), false, false, 0, 8.0f, 0.0f);
        voice->setOnsetSettings(nullptr, PreserveTransientsModeEnum(0), TransientRateEnum(0), false);
        voice->setGainExpression(1, 0);
        voice->setLevelExpression(1, 0);
        voice->setPanExpression(0, 0);
        voice->setWarpMarker(0.0, 64.0 / 48000.0);
        // The delay is two blocks: the voice's first block is heard in its third.
        EXPECT_EQ(0.0f, block(size_t(v)));
        EXPECT_EQ(0.0f, block(size_t(v)));
        EXPECT_EQ(0.5f, block(size_t(v))) << "voice " << v << " sounds from its first block";
        for (int b = 0; b < 4; ++b)
            EXPECT_EQ(0.5f, block(size_t(v))) << v;
    }
    ASSERT_TRUE(wait([&] { return cache.pool(1)->queuedStereo() >= 3; }));
    {
        std::lock_guard<std::mutex> lock(kit.log.creatorsMutex);
        EXPECT_EQ(size_t(6 + VOICES), kit.log.creators.size());
        std::set<std::thread::id> const offTask{std::this_thread::get_id(), objectManager.get_id()};
        for (std::thread::id const& creator : kit.log.creators)
            EXPECT_EQ(1u, offTask.count(creator)) << "an instance was made on a stretch task";
    }
    for (int b = 0; b < 20; ++b) // the engine's task and record pools grow to eight voices
        block(0);
    enginetest::startCountingAllocations();
    for (int b = 0; b < 20; ++b)
        block(0);
    EXPECT_EQ(0, enginetest::stopCountingAllocations());
    for (auto& voice : voices)
        voice->stop(&clock.context);
    while (std::any_of(voices.begin(), voices.end(), [](auto const& v) { return v->isStillProcessing(); }))
        block(0, false);
    // Every task done, the stop tasks' return of the instances included, before the cache goes.
    for (auto& voice : voices) {
        voice->shutdown();
        EXPECT_TRUE(wait([&] { return voice->getRefCount() == 1; }));
    }
    quit = true;
    objectManager.join();
    voices.clear();
}

TEST(ElastiqueInstanceCacheStress, EightThreadsAllocateAndFreeWithoutLosingAnInstance) {
    stretchtest::EngineFixture engine(64);
    kitfake::Installed kit;
    kit.log.quiet = true;
    {
        ElastiqueInstanceCache cache;
        cache.setReservedElastiqueInstances(2);
        std::vector<std::thread> threads;
        for (int t = 0; t < 8; ++t)
            threads.emplace_back([&cache, t] {
                for (int i = 0; i < 2000; ++i) {
                    ElastiqueInstance* a = cache.allocate(1 + (i + t) % 2, 1);
                    ElastiqueInstance* b = cache.allocate(1 + (i + t + 1) % 2, 1);
                    cache.free(a);
                    cache.free(b);
                }
            });
        for (std::thread& t : threads)
            t.join();
        EXPECT_GE(kit.log.created, 12);
    }
    EXPECT_EQ(kit.log.created, kit.log.destroyed);
}

} // namespace
