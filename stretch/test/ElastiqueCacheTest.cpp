// The élastique instance cache on the recording kit fake: reservations, deficits, the empty-queue and
// full-queue paths, a kit that cannot make instances, the document's cache, and threads sharing a pool.
#include "src/main/model-cpp/document/MavroDocument.h"
#include "stretch/ElastiqueInstanceCache.h"
#include "stretch/test/KitFake.h"
#include "stretch/test/StretchTestSupport.h"

#include <gtest/gtest.h>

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

TEST(ElastiqueInstanceCache, LoweringWhileEverythingIsBorrowedRaisesDeficitsPaidAsInstancesReturn) {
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
    cache.setReservedElastiqueInstances(0);
    EXPECT_EQ(3, cache.pool(1)->monoDeficit());
    EXPECT_EQ(3, cache.pool(1)->stereoDeficit());
    EXPECT_EQ(0, kit.log.destroyed);
    for (ElastiqueInstance* instance : borrowed)
        cache.free(instance);
    EXPECT_EQ(6, kit.log.destroyed);
    EXPECT_EQ(0, cache.pool(1)->monoDeficit());
    EXPECT_EQ(0, cache.pool(1)->stereoDeficit());
}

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
