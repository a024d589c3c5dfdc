// Every engine test runs with assertion failures thrown (so that a test can expect one) and with the
// lock-free block pools set up as the engine sets them up at start-up.
#include "base/core/Assert.h"
#include "base/core/TemporaryAllocator.h"

#include <gtest/gtest.h>

namespace {

class EngineTestEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        base::core::pushAssertionFailedHandler(base::core::THROW_EXCEPTION);
        base::core::TemporaryAllocator::initializeStaticAllocatorSize(16384, 16384, 16384, 16384, 16384, 1024);
    }
    void TearDown() override { base::core::popAssertionInteractionMode(); }
};

::testing::Environment* const environment = ::testing::AddGlobalTestEnvironment(new EngineTestEnvironment);

} // namespace
