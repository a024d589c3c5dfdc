// Every analysis test runs with assertion failures thrown, as the engine tests do.
#include "base/core/Assert.h"

#include <gtest/gtest.h>

namespace {

class AnalysisTestEnvironment : public ::testing::Environment {
public:
    void SetUp() override { base::core::pushAssertionFailedHandler(base::core::THROW_EXCEPTION); }
    void TearDown() override { base::core::popAssertionInteractionMode(); }
};

::testing::Environment* const environment = ::testing::AddGlobalTestEnvironment(new AnalysisTestEnvironment);

} // namespace
