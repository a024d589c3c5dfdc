// The id registry of the plug-in host: growth of the id array, lookups and the references it holds.
#include "src/main/cpp/plugin/PluginObjectRegistry.h"

#include <gtest/gtest.h>

#include <vector>

using base::core::SmartPtr;

namespace {

class Registered : public base::core::Object {
public:
    Registered(int id, int* destroyed = nullptr) : mId(id), mDestroyed(destroyed) {}
    ~Registered() override {
        if (mDestroyed)
            ++*mDestroyed;
    }
    int getId() const noexcept { return mId; }

private:
    int mId;
    int* mDestroyed;
};

using Registry = PluginObjectRegistry<Registered>;

TEST(PluginHostRegistryTest, TheIdArrayGrowsToTwiceItsSizeOrTheIdPlusFive) {
    struct Case {
        char const* what;
        std::vector<int> ids;
        std::vector<int> capacities; // after each put
    };
    Case const cases[] = {
        {"id 10 in a 4-slot registry", {10}, {15}},
        {"id 3 in place, then id 9", {3, 9}, {4, 14}},
        {"doubling wins over the id", {4, 9}, {9, 18}},
        {"id 0 in place", {0}, {4}},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        Registry registry(base::core::Thread::getCurrentThreadId(), 4);
        std::vector<SmartPtr<Registered>> objects;
        for (size_t i = 0; i < c.ids.size(); ++i) {
            objects.emplace_back(new Registered(c.ids[i]));
            registry.putObject(c.ids[i], objects.back().get());
            EXPECT_EQ(registry.getCapacity(), c.capacities[i]);
        }
        // Nothing is lost when the array is replaced.
        for (size_t i = 0; i < c.ids.size(); ++i)
            EXPECT_EQ(registry.getObject(c.ids[i]), objects[i].get());
    }
}

TEST(PluginHostRegistryTest, LookupsOfUnknownIdsAnswerNull) {
    Registry registry(base::core::Thread::getCurrentThreadId(), 4);
    SmartPtr<Registered> object(new Registered(2));
    registry.putObject(2, object.get());
    for (int id : {-1, 0, 1, 3, 4, 1000000})
        EXPECT_EQ(registry.getObject(id), nullptr) << id;
    EXPECT_EQ(registry.getObject(2), object.get());
}

TEST(PluginHostRegistryTest, TheRegistryHoldsOneReferenceUntilRemovalInRegistrationOrder) {
    int destroyed = 0;
    Registry registry(base::core::Thread::getCurrentThreadId(), 4);
    registry.putObject(5, new Registered(5, &destroyed));
    registry.putObject(1, new Registered(1, &destroyed));
    registry.putObject(3, new Registered(3, &destroyed));
    ASSERT_EQ(registry.getCount(), 3);
    std::vector<int> order;
    for (Registered* object : registry.getAllObjects())
        order.push_back(object->getId());
    EXPECT_EQ(order, (std::vector<int>{5, 1, 3}));

    registry.removeObject(1);
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(registry.getObject(1), nullptr);
    EXPECT_EQ(registry.getCount(), 2);
    registry.removeObject(1); // not registered any more: nothing happens
    registry.removeObject(77);
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(registry.getCount(), 2);
    EXPECT_FALSE(registry.isEmpty());

    registry.removeObject(5);
    registry.removeObject(3);
    EXPECT_TRUE(registry.isEmpty());
    EXPECT_EQ(destroyed, 3);
}

TEST(PluginHostRegistryTest, ObjectsStillRegisteredAreReleasedWithTheRegistry) {
    int destroyed = 0;
    {
        Registry registry(base::core::Thread::getCurrentThreadId(), 4);
        registry.putObject(0, new Registered(0, &destroyed));
        registry.putObject(20, new Registered(20, &destroyed));
    }
    EXPECT_EQ(destroyed, 2);
}

TEST(PluginHostRegistryTest, ChangesFromAnotherThreadOrWithANegativeIdAreRefused) {
    Registry registry(base::core::Thread::getCurrentThreadId(), 4);
    SmartPtr<Registered> object(new Registered(-1));
    EXPECT_THROW(registry.putObject(-1, object.get()), base::core::AssertionFailedException);
    EXPECT_EQ(object->getRefCount(), 1);

    Registry foreign(base::core::ThreadId(), 4);
    EXPECT_THROW(foreign.putObject(1, object.get()), base::core::AssertionFailedException);
}

} // namespace
