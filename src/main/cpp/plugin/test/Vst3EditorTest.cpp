// The VST 3 editor view against our logging module on a private X server: sizes and their checks, the
// attachment to the editor window, scale factors, keys and the wheel, resize requests from other threads,
// and the run loop's registrations ending with the editor.
#include "src/main/cpp/plugin/test/Vst3TestSupport.h"

#include "base/core/Epoll.h"
#include "base/test/HangBound.h"
#include "src/main/cpp/plugin/PluginWindow.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

using plugin_host_test::SEPARATE_CLASS;
using namespace Steinberg;

namespace {

class Handler : public Linux::ITimerHandler, public Linux::IEventHandler {
public:
    tresult queryInterface(TUID const, void** object) override {
        *object = nullptr;
        return kNoInterface;
    }
    uint32 addRef() override { return ++references; }
    uint32 release() override { return --references; }
    void onTimer() override { ++calls; }
    // Drains the descriptor, so that it does not stay readable.
    void onFDIsSet(Linux::FileDescriptor fd) override {
        char byte;
        (void)!::read(fd, &byte, 1);
        ++calls;
    }
    std::atomic<uint32> references{1};
    std::atomic<int> calls{0};
};

class Vst3EditorTest : public plugin_host_test::Vst3HostTest {
protected:
    void SetUp() override {
        Vst3HostTest::SetUp();
        module.state->offersView = 1;
        module.state->viewWidth = 400;
        module.state->viewHeight = 300;
    }
    void open(Vst3PluginInstance* instance, double scale = 1.0) {
        instance->openGUI(0, false, base::core::String("Editor"), false, 0, 0, false, 0, 0, scale, 0, 0, 1280, 1024);
    }
    std::vector<std::string> matching(std::string const& part, int from = 0) const {
        std::vector<std::string> result;
        for (std::string const& line : module.lines(from)) {
            if (line.find(part) != std::string::npos)
                result.push_back(line);
        }
        return result;
    }
};

TEST_F(Vst3EditorTest, TheViewsSizeIsCheckedBeforeItIsUsed) {
    Vst3PluginInstance* instance = create(SEPARATE_CLASS);
    ASSERT_NE(instance, nullptr);
    PluginSize size;
    EXPECT_FALSE(instance->getPluginSize(size));
    ASSERT_TRUE(instance->hasGUI());
    struct Case {
        int32_t width;
        int32_t height;
        int32_t result;
        bool answer;
        char const* error;
    } const cases[] = {
        {400, 300, 0, true, ""},
        {10, 16000, 0, true, ""},
        {5, 400, 0, false, "IPlugView::getSize returned invalid size: 5, 400\n"},
        {400, 16001, 0, false, "IPlugView::getSize returned invalid size: 400, 16001\n"},
        {400, 300, 1, false, "Unexpected result in location Vst3PluginInstance::getPluginSize kResultFalse\n"},
    };
    for (Case const& c : cases) {
        module.state->viewWidth = c.width;
        module.state->viewHeight = c.height;
        module.state->viewGetSizeResult = c.result;
        PluginSize got;
        testing::internal::CaptureStderr();
        EXPECT_EQ(instance->getPluginSize(got), c.answer) << c.width << " x " << c.height;
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.error);
        EXPECT_EQ(got.width, c.answer ? c.width : 0);
    }
    module.state->viewGetSizeResult = 0;
    module.state->viewWidth = 400;
    module.state->viewHeight = 300;

    // Constraints: without bounds the check fails; with them the size is clamped.
    int width = 50;
    int height = 5000;
    EXPECT_FALSE(instance->checkGUISizeConstraints(width, height));
    module.state->viewMinimumWidth = 100;
    module.state->viewMinimumHeight = 80;
    module.state->viewMaximumWidth = 800;
    module.state->viewMaximumHeight = 600;
    EXPECT_TRUE(instance->checkGUISizeConstraints(width, height));
    EXPECT_EQ(width, 100);
    EXPECT_EQ(height, 600);
    EXPECT_FALSE(instance->canResizeGUI());
    PluginSize wanted{1000, 50};
    EXPECT_TRUE(instance->validateViewSize(&wanted));
    // A view that cannot resize keeps its own size.
    EXPECT_EQ(wanted.width, 400);
    EXPECT_EQ(wanted.height, 300);
    module.state->viewResizable = 1;
    EXPECT_TRUE(instance->canResizeGUI());
    wanted = PluginSize{1000, 50};
    EXPECT_TRUE(instance->validateViewSize(&wanted));
    EXPECT_EQ(wanted.width, 800);
    EXPECT_EQ(wanted.height, 80);
    int const from = module.state->lineCount;
    EXPECT_TRUE(instance->resizePlugin(500, 400));
    instance->userResizedWindow(510, 410);
    EXPECT_EQ(matching("onSize", from),
              (std::vector<std::string>{"view.onSize(0, 0, 500, 400)", "view.onSize(0, 0, 510, 410)"}));
}

TEST_F(Vst3EditorTest, TheEditorIsAttachedToItsWindowAndScaledWhenTheViewCan) {
    for (int scales : {1, 0}) {
        SCOPED_TRACE(scales);
        module.reset();
        module.state->offersView = 1;
        module.state->viewWidth = 400;
        module.state->viewHeight = 300;
        module.state->viewScales = scales;
        module.state->tailSamples = 0;
        Vst3PluginInstance* instance = create(SEPARATE_CLASS);
        ASSERT_NE(instance, nullptr);
        open(instance, 1.5);
        ASSERT_NE(instance->getWindow(), nullptr);
        EXPECT_EQ(instance->supportsDPIScaling(), scales == 1);
        EXPECT_EQ(matching("setContentScaleFactor"), scales == 1
                                                         ? std::vector<std::string>{"view.setContentScaleFactor(1.5)"}
                                                         : std::vector<std::string>{});
        EXPECT_EQ(matching("view.attached"), std::vector<std::string>{"view.attached(X11EmbedWindowID)"});
        EXPECT_EQ(module.state->attachedParent, instance->getWindow()->getWindowHandle());
        // An open editor keeps a silent plug-in running.
        EXPECT_EQ(instance->doProcess(64, false, true), 1);
        instance->closeGUI();
        EXPECT_EQ(instance->getWindow(), nullptr);
        EXPECT_EQ(matching("view.removed"), std::vector<std::string>{"view.removed"});
        EXPECT_EQ(instance->doProcess(64, false, true), 0);
        host->destroyPluginInstance(instance);
        EXPECT_EQ(module.state->liveObjects, 0);
    }
}

TEST_F(Vst3EditorTest, KeysCarryTheViewsModifiers) {
    Vst3PluginInstance* instance = create(SEPARATE_CLASS);
    ASSERT_NE(instance, nullptr);
    EXPECT_FALSE(instance->sendKeyDown(base::core::Char('a'), 65, 3));
    ASSERT_TRUE(instance->hasGUI());
    struct Case {
        short modifiers;
        int16 expected;
    } const cases[] = {{0, 0}, {1, 1}, {2, 4}, {3, 5}, {8, 2}, {4, 0}, {15, 7}, {-1, 7}};
    for (Case const& c : cases) {
        EXPECT_EQ(Vst3PluginInstance::toKeyModifiers(c.modifiers), c.expected) << c.modifiers;
    }
    int const from = module.state->lineCount;
    EXPECT_TRUE(instance->sendKeyDown(base::core::Char('a'), 65, 3));
    EXPECT_FALSE(instance->sendKeyUp(base::core::Char('a'), 65, 8));
    instance->onScrollWheel(-2.5f);
    EXPECT_EQ(module.lines(from),
              (std::vector<std::string>{"view.onKeyDown(97, 65, 5)", "view.onKeyUp(97, 65, 2)", "view.onWheel(-2.5)"}));
}

TEST_F(Vst3EditorTest, AResizeFromAnotherThreadRunsLaterOnTheMainThread) {
    Vst3PluginInstance* instance = create(SEPARATE_CLASS);
    ASSERT_NE(instance, nullptr);
    open(instance);
    ASSERT_NE(instance->getWindow(), nullptr);
    std::atomic<bool> done{false};
    std::thread audio([&] {
        instance->requestWindowResize(640, 480);
        done = true;
    });
    audio.join();
    ASSERT_TRUE(done);
    EXPECT_EQ(instance->getWindow()->getWidth(), 400);
    // The host's loop runs the posted resize, then the stop posted after it.
    host->asyncExec([this] { host->shutdown(); });
    host->run();
    EXPECT_EQ(instance->getWindow()->getWidth(), 640);
    EXPECT_EQ(instance->getWindow()->getHeight(), 480);
    instance->closeGUI();
}

TEST_F(Vst3EditorTest, ClosingTheEditorEndsEveryRunLoopRegistration) {
    Vst3PluginInstance* instance = create(SEPARATE_CLASS);
    ASSERT_NE(instance, nullptr);
    size_t const registered = host->epoll().getFdCount();
    Handler timers[3];
    Handler never;
    Handler reader;
    int pipe[2];
    ASSERT_EQ(::pipe(pipe), 0);
    EXPECT_EQ(instance->registerTimer(&timers[0], 5), kResultOk);
    EXPECT_EQ(instance->registerTimer(&timers[1], 7), kResultOk);
    EXPECT_EQ(instance->registerTimer(&never, 0), kResultOk);
    EXPECT_EQ(instance->registerEventHandler(&reader, pipe[0]), kResultOk);
    testing::internal::CaptureStderr();
    EXPECT_EQ(instance->registerTimer(&timers[0], 100), kInvalidArgument);
    EXPECT_EQ(instance->unregisterEventHandler(&timers[2]), kInvalidArgument);
    EXPECT_EQ(instance->registerEventHandler(&timers[2], -1), kInvalidArgument);
    std::string const errors = testing::internal::GetCapturedStderr();
    EXPECT_EQ(errors, "warning: IRunLoop::registerTimer() was called twice for the same timer handler object\n"
                      "warning: IRunLoop::unregisterEventHandler() was called with an an unknown event handler\n"
                      "error: IRunLoop::registerEventHandler() was called with an invalid file descriptor\n");
    EXPECT_EQ(host->epoll().getFdCount(), registered + 4);
    ASSERT_EQ(::write(pipe[1], "x", 1), 1);
    for (auto const deadline = testsupport::hangDeadline();
         (timers[0].calls == 0 || timers[1].calls == 0 || reader.calls == 0) &&
         std::chrono::steady_clock::now() < deadline;)
        host->epoll().wait(10);
    EXPECT_GT(timers[0].calls, 0);
    EXPECT_GT(timers[1].calls, 0);
    EXPECT_GT(reader.calls, 0);
    // The 0 ms timer is disarmed: it never fires.
    EXPECT_EQ(never.calls, 0);
    instance->closeGUI();
    EXPECT_EQ(instance->getRegisteredTimerCount(), 0u);
    EXPECT_EQ(instance->getRegisteredEventHandlerCount(), 0u);
    EXPECT_EQ(host->epoll().getFdCount(), registered);
    for (Handler const& h : timers)
        EXPECT_EQ(h.references, 1u);
    EXPECT_EQ(never.references, 1u);
    EXPECT_EQ(reader.references, 1u);
    ::close(pipe[0]);
    ::close(pipe[1]);
}

TEST_F(Vst3EditorTest, TheEditorsOwnRunLoopRegistrationsEndWithTheEditor) {
    Vst3PluginInstance* instance = create(SEPARATE_CLASS);
    ASSERT_NE(instance, nullptr);
    size_t const registered = host->epoll().getFdCount();
    open(instance);
    ASSERT_NE(instance->getWindow(), nullptr);
    size_t const withWindow = host->epoll().getFdCount();
    ASSERT_EQ(module.runLoopRegister(), 0);
    EXPECT_EQ(instance->getRegisteredTimerCount(), 2u);
    EXPECT_EQ(instance->getRegisteredEventHandlerCount(), 1u);
    EXPECT_EQ(host->epoll().getFdCount(), withWindow + 3);
    EXPECT_EQ(module.state->runLoopReferences[0], 1);
    module.runLoopPoke();
    int32_t* calls = module.state->runLoopCalls;
    for (auto const deadline = testsupport::hangDeadline();
         (calls[0] == 0 || calls[1] == 0 || calls[2] == 0) && std::chrono::steady_clock::now() < deadline;)
        host->epoll().wait(10);
    EXPECT_GT(calls[0], 0);
    EXPECT_GT(calls[1], 0);
    EXPECT_GT(calls[2], 0);
    instance->closeGUI();
    EXPECT_EQ(instance->getRegisteredTimerCount(), 0u);
    EXPECT_EQ(instance->getRegisteredEventHandlerCount(), 0u);
    EXPECT_EQ(host->epoll().getFdCount(), registered);
    EXPECT_EQ(module.state->runLoopReferences[0], 0);
    EXPECT_EQ(module.state->runLoopReferences[1], 0);
    EXPECT_EQ(module.state->runLoopReferences[2], 0);
}

} // namespace
