// A failed output is reported to the application once: at once offline, and through the action that the
// real-time path posts to the object-manager thread, which reports only while the output still belongs
// to a connected document.
#include "stretch/SendErrorMessageAction.h"
#include "stretch/test/RenderTestSupport.h"

#include <gtest/gtest.h>

namespace {

using namespace rendertest;
using mvr::core::AudioRenderingSubTask;
using mvr::core::SendErrorMessageAction;
using Request = SentRequests::Request;

Request report(std::string const& message) {
    return {"invoke_operation_request object_id=101 operation_id=9700", "  string_protocol_value value=" + message};
}

TEST(ErrorReportTest, AnOfflineFailureIsReportedAtOnceAndOnlyOnce) {
    auto task = addTask(nullptr, {}, 100);
    auto output = addSubTask(task.get(), {"/nonexistent/out.wav"}, nullptr, 101);
    SmartPtr<SentRequests> sent = sentWhile(task.get(), [&] {
        output->errorBouncingOffline(String("disk full"));
        output->errorBouncingOffline(String("still full"));
        output->sendErrorMessage();
    });
    EXPECT_EQ(sent->requests, std::vector<Request>{report("disk full")});
    // The text is the latest failure's.
    EXPECT_EQ(output->getErrorText(), String("still full"));
}

TEST(ErrorReportTest, ThePostedActionReportsOnceAndOnlyForAConnectedDocument) {
    auto task = addTask(nullptr, {}, 100);
    auto output = addSubTask(task.get(), {"/nonexistent/out.wav"}, nullptr, 101);
    output->onError(String("writer failed"));
    {
        // Outside any connected document nothing is sent and the report stays due.
        SendErrorMessageAction detached(output.get());
        detached.execute(nullptr);
        EXPECT_FALSE(output->isErrorReported());
    }
    SmartPtr<SentRequests> sent = sentWhile(task.get(), [&] {
        SendErrorMessageAction action(output.get());
        action.execute(nullptr);
        action.execute(nullptr);
    });
    EXPECT_EQ(sent->requests, std::vector<Request>{report("writer failed")});
    EXPECT_TRUE(output->isErrorReported());
}

} // namespace
