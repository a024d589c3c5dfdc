// The host's VST 3 event lists, parameter-value queues and parameter changes, and the process-wide pool
// of queue nodes, called through the plug-in's view of them (the interfaces).
#include "src/main/cpp/vst3/Vst3ParameterChanges.h"
#include "src/main/cpp/vst3/Vst3EventList.h"
#include "src/main/cpp/vst3/Vst3InterfaceIds.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

using namespace Steinberg;

namespace {

// Exercises the containers the host lends to a plug-in, mostly by calling them through the
// interfaces the plug-in would hold. The event-list tests each make their own list, while the
// others share a fixture whose parameter changes take queue nodes from a pool used by the whole
// process. That pool outlives a single test, so the fixture clears its queues after each one, and
// the tests that count nodes compare with numbers read beforehand instead of fixed totals.
Vst::Event noteOn(int32 offset, int16 pitch) {
    Vst::Event e{};
    e.sampleOffset = offset;
    e.type = Vst::Event::kNoteOnEvent;
    e.noteOn.pitch = pitch;
    e.noteOn.velocity = 0.5f;
    return e;
}

TEST(Vst3EventListTest, KeepsCopiesInOrderAndRefusesIndicesOutside) {
    Vst3EventList list;
    Vst::IEventList& events = list;
    Vst::Event first = noteOn(3, 60);
    Vst::Event second = noteOn(1, 62);
    EXPECT_EQ(kResultOk, events.addEvent(first));
    EXPECT_EQ(kResultOk, events.addEvent(second));
    first.noteOn.pitch = 10; // a copy was kept
    ASSERT_EQ(2, events.getEventCount());

    Vst::Event got{};
    ASSERT_EQ(kResultOk, events.getEvent(0, got));
    // The events were added with offsets 3 and then 1, and index 0 still gives offset 3: the list
    // keeps the order of adding and does not sort by sample offset.
    EXPECT_EQ(3, got.sampleOffset);
    EXPECT_EQ(60, got.noteOn.pitch);
    ASSERT_EQ(kResultOk, events.getEvent(1, got));
    EXPECT_EQ(62, got.noteOn.pitch);

    // With two events stored, 2 is the first index past the end. A refused read must leave the
    // caller's event as it was, which the 77 shows.
    for (int32 index : {-1, 2, 1000}) {
        Vst::Event untouched = noteOn(77, 77);
        EXPECT_EQ(kResultFalse, events.getEvent(index, untouched)) << index;
        EXPECT_EQ(77, untouched.sampleOffset) << index;
    }
}

TEST(Vst3EventListTest, AnswersItsOwnInterfaceAndCountsReferences) {
    auto* list = new Vst3EventList;
    void* object = &object;
    ASSERT_EQ(kResultOk, list->queryInterface(Vst::IEventList_iid.data(), &object));
    EXPECT_EQ(static_cast<Vst::IEventList*>(list), object);
    // The pointer still holds the list from the query before, so the null below proves that a
    // refused query overwrites it.
    EXPECT_EQ(kNoInterface, list->queryInterface(Vst::IParameterChanges_iid.data(), &object));
    EXPECT_EQ(nullptr, object);
    // One reference comes from new, one from the successful query and one from this call. The
    // refused query added none, or this would be 4.
    EXPECT_EQ(3u, list->addRef());
    EXPECT_EQ(2u, list->release());
    EXPECT_EQ(1u, list->release());
    EXPECT_EQ(0u, list->release()); // deleted: AddressSanitizer sees a leak or a double free otherwise
}

class Vst3ParameterChangesTest : public ::testing::Test {
protected:
    // Runs before the fixture's members are destroyed and returns the nodes to the pool, so no
    // test leaves its queues in use for the next.
    void TearDown() override { changes.clearAllQueues(); }

    Vst::IParamValueQueue* add(Vst::ParamID id, int32& index) { return host.addParameterData(id, index); }

    Vst3ParameterChanges changes;
    // The same object as changes, seen as the plug-in sees it. It must be declared after changes,
    // which it is bound to.
    Vst::IParameterChanges& host = changes;
};

TEST_F(Vst3ParameterChangesTest, NinthPointIsRefusedAndTheFirstEightKept) {
    int32 index = -1;
    Vst::IParamValueQueue* queue = add(5, index);
    for (int32 i = 0; i < 8; ++i) {
        int32 pointIndex = -1;
        // The offsets 0, 10 up to 70 all differ, so each call appends a point; an equal offset
        // would replace the last point and the queue would never fill.
        ASSERT_EQ(kResultOk, queue->addPoint(i * 10, i / 10.0, pointIndex));
        EXPECT_EQ(i, pointIndex);
    }
    // 99 is no index the queue could give, so finding it afterwards shows that the refused call
    // wrote nothing.
    int32 pointIndex = 99;
    EXPECT_EQ(kOutOfMemory, queue->addPoint(100, 1.0, pointIndex));
    EXPECT_EQ(99, pointIndex);
    ASSERT_EQ(8, queue->getPointCount());
    int32 offset = 0;
    double value = 0;
    ASSERT_EQ(kResultOk, queue->getPoint(7, offset, value));
    EXPECT_EQ(70, offset);
    EXPECT_EQ(0.7, value);
}

TEST_F(Vst3ParameterChangesTest, PointsByOffset) {
    struct Case {
        char const* name;
        std::vector<std::pair<int32, double>> added;
        std::vector<std::pair<int32, double>> kept;
        // The index reported by the last addPoint call, which is the replaced point's index when
        // no new point was appended.
        int32 lastIndex;
    };
    Case const cases[] = {
        {"the same offset replaces the last value", {{4, 0.1}, {4, 0.9}}, {{4, 0.9}}, 0},
        {"only the last point is replaced", {{4, 0.1}, {8, 0.2}, {4, 0.3}}, {{4, 0.1}, {8, 0.2}, {4, 0.3}}, 2},
        {"an earlier offset after a later one stays in order added", {{9, 0.1}, {2, 0.2}}, {{9, 0.1}, {2, 0.2}}, 1},
        {"replacing after several", {{0, 0.0}, {5, 0.5}, {5, 0.6}}, {{0, 0.0}, {5, 0.6}}, 1},
    };
    Vst::ParamID id = 100;
    for (Case const& c : cases) {
        int32 index = -1;
        // Every case takes a new id and so starts with an empty queue, although the changes are
        // not cleared between cases.
        Vst::IParamValueQueue* queue = add(id++, index);
        int32 pointIndex = -1;
        for (auto const& [offset, value] : c.added)
            ASSERT_EQ(kResultOk, queue->addPoint(offset, value, pointIndex)) << c.name;
        // In the last case the third call finds offset 5 already at index 1, overwrites 0.5 with
        // 0.6 and reports 1 again, leaving two points.
        EXPECT_EQ(c.lastIndex, pointIndex) << c.name;
        ASSERT_EQ(static_cast<int32>(c.kept.size()), queue->getPointCount()) << c.name;
        for (int32 i = 0; i < queue->getPointCount(); ++i) {
            int32 offset = -1;
            double value = -1;
            ASSERT_EQ(kResultOk, queue->getPoint(i, offset, value)) << c.name;
            EXPECT_EQ(c.kept[static_cast<size_t>(i)].first, offset) << c.name;
            EXPECT_EQ(c.kept[static_cast<size_t>(i)].second, value) << c.name;
        }
    }
}

TEST_F(Vst3ParameterChangesTest, PointIndicesOutsideAreInvalidAndStoreNothing) {
    int32 index = -1;
    Vst::IParamValueQueue* queue = add(1, index);
    int32 pointIndex = -1;
    queue->addPoint(0, 0.25, pointIndex);
    queue->addPoint(1, 0.5, pointIndex);
    // The queue holds two points, so 2 is the first index without a point, and 8 is the first one
    // beyond the eight points a queue can hold.
    for (int32 bad : {-1, 2, 8}) {
        int32 offset = 55;
        double value = 5.5;
        EXPECT_EQ(kInvalidArgument, queue->getPoint(bad, offset, value)) << bad;
        EXPECT_EQ(55, offset) << bad;
        EXPECT_EQ(5.5, value) << bad;
    }
}

TEST_F(Vst3ParameterChangesTest, OneQueuePerIdInOrderOfCreation) {
    int32 first = -1, again = -1, second = -1;
    Vst::IParamValueQueue* a = add(42, first);
    Vst::IParamValueQueue* b = add(7, second);
    // Asking for 42 again after 7 was added must find the existing queue at index 0 and not append
    // a third.
    EXPECT_EQ(a, add(42, again));
    EXPECT_EQ(0, first);
    EXPECT_EQ(0, again);
    EXPECT_EQ(1, second);
    EXPECT_EQ(2, host.getParameterCount());
    EXPECT_EQ(42u, a->getParameterId());
    EXPECT_EQ(7u, b->getParameterId());
    EXPECT_EQ(0, b->getPointCount());
}

TEST_F(Vst3ParameterChangesTest, ParameterDataByIndexInAnyOrder) {
    std::vector<Vst::IParamValueQueue*> queues;
    for (Vst::ParamID id = 0; id < 5; ++id) {
        int32 index = -1;
        // The ids are 0, 3, 6, 9 and 12, so from the second queue on an id taken for an index
        // would give a wrong answer.
        queues.push_back(add(id * 3, index));
    }
    // Forward (the cursor's walk), repeated, backward and jumping; past the end null and the cursor kept.
    int32 const order[] = {0, 1, 2, 2, 3, 4, 5, 4, 1, 3, 0, 4, -1, 2};
    for (int32 index : order) {
        Vst::IParamValueQueue* expected = index >= 0 && index < 5 ? queues[static_cast<size_t>(index)] : nullptr;
        EXPECT_EQ(expected, host.getParameterData(index)) << index;
    }
    EXPECT_EQ(nullptr, host.getParameterData(host.getParameterCount()));
}

TEST_F(Vst3ParameterChangesTest, ClearingEmptiesAndReusesNodes) {
    int32 index = -1;
    Vst::IParamValueQueue* queue = add(3, index);
    int32 pointIndex = -1;
    queue->addPoint(0, 1.0, pointIndex);
    ASSERT_NE(nullptr, host.getParameterData(0));
    changes.clearAllQueues();
    EXPECT_EQ(0, host.getParameterCount());
    EXPECT_EQ(nullptr, host.getParameterData(0));
    // Clearing what is already empty must change nothing.
    changes.clearAllQueues();
    EXPECT_EQ(nullptr, host.getParameterData(0));

    // A node taken again is an empty queue of its new id.
    Vst::IParamValueQueue* fresh = add(9, index);
    EXPECT_EQ(0, index);
    EXPECT_EQ(9u, fresh->getParameterId());
    EXPECT_EQ(0, fresh->getPointCount());
}

TEST_F(Vst3ParameterChangesTest, ThreeHundredQueuesClearedStayPooled) {
    // Earlier tests may have made the pool grow, so both counts are read here and the later checks
    // are relative to them.
    int const pooledBefore = Vst3ParameterChanges::countPooledQueues();
    int const existingBefore = Vst3ParameterChanges::getQueueNodeCount();
    ASSERT_GE(pooledBefore, Vst3ParameterChanges::INITIAL_POOL_NODES);
    for (Vst::ParamID id = 0; id < 300; ++id) {
        int32 index = -1;
        ASSERT_NE(nullptr, add(id, index));
        ASSERT_EQ(static_cast<int32>(id), index);
    }
    EXPECT_EQ(300, host.getParameterCount());
    EXPECT_EQ(std::max(0, pooledBefore - 300), Vst3ParameterChanges::countPooledQueues());
    changes.clearAllQueues();
    // Nodes are made only once the pool is empty. If 128 were pooled, 300 queues would use them
    // all and make 172, and clearing would leave 300 pooled.
    int const made = std::max(0, 300 - pooledBefore);
    EXPECT_EQ(existingBefore + made, Vst3ParameterChanges::getQueueNodeCount());
    EXPECT_EQ(std::max(300, pooledBefore), Vst3ParameterChanges::countPooledQueues());
}

TEST_F(Vst3ParameterChangesTest, ReleaseReturnsTheQueuesAndQueriesAnswerOwnInterface) {
    auto* owned = new Vst3ParameterChanges;
    // Read before the two queues are added, so it is the count the pool must return to at the end.
    int const pooled = Vst3ParameterChanges::countPooledQueues();
    int32 index = -1;
    owned->addParameterData(1, index);
    owned->addParameterData(2, index);
    void* object = nullptr;
    ASSERT_EQ(kResultOk, owned->queryInterface(FUnknown_iid.data(), &object));
    EXPECT_EQ(static_cast<Vst::IParameterChanges*>(owned), object);
    EXPECT_EQ(kNoInterface, owned->queryInterface(Vst::IEventList_iid.data(), &object));
    EXPECT_EQ(nullptr, object);

    Vst::IParamValueQueue* queue = owned->getParameterData(0);
    ASSERT_EQ(kResultOk, queue->queryInterface(Vst::IParamValueQueue_iid.data(), &object));
    EXPECT_EQ(queue, object);
    EXPECT_EQ(1u, queue->release()); // the pool owns the node: nothing is freed

    // The successful query left a second reference, so this release does not destroy the object
    // and its two queues stay out of the pool.
    EXPECT_EQ(1u, owned->release());
    EXPECT_EQ(pooled - 2, Vst3ParameterChanges::countPooledQueues());
    // The last release destroys the object, which must give both nodes back without clearAllQueues
    // being called.
    EXPECT_EQ(0u, owned->release());
    EXPECT_EQ(pooled, Vst3ParameterChanges::countPooledQueues());
}

} // namespace
