// The plug-in device contents' host proxy over a protocol proxy: the requests it sends, the answers and
// batches it posts to the object-manager thread and tells the listener, a late create reply for a device
// that went, restarts, unloads and their errors. The protocol proxy is a recording stand-in; the posted
// functions run when the test says so, as the object-manager thread would run them.
#include "src/main/model-cpp/device/PluginDeviceHostProxy.h"
#include "src/main/cpp/plugin/PluginHostReplies.h"
#include "src/main/cpp/plugin/PluginNotifications.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using base::core::SmartPtr;
using base::core::String;
using mvr::core::PluginDeviceHostProxy;

namespace {

// Stands in for the connection to the host: it keeps each request in send order and answers none.
// A test plays the host by fetching the handler from a recorded request and calling it, so it
// decides when a reply or an error arrives and in what order.
class RecordingProtocolProxy : public ::PluginHostProxy {
public:
    // The handler is stored on the request itself, which is where handlerOf() later finds it. The
    // null return means there is no immediate reply, so an answer can only come through that
    // handler.
    SmartPtr<PluginHostReply> sendRequest(PluginHostRequest* request, PluginHostAsyncReplyHandler* handler) override {
        request->setAsyncReplyHandler(handler);
        sent.emplace_back(request);
        return nullptr;
    }
    void cancelAsyncReplies(int32_t instanceId) override { cancelled.push_back(instanceId); }
    // Renders the recorded requests in send order, so one vector comparison checks their number,
    // order and arguments together.
    std::vector<std::string> texts() const {
        std::vector<std::string> all;
        for (auto const& r : sent)
            all.push_back(r->asString().getStdString());
        return all;
    }
    std::vector<SmartPtr<PluginHostRequest>> sent;
    std::vector<int32_t> cancelled;
};

// Turns each callback into one line of text, so a test compares the order, the kind and the
// arguments of the callbacks in a single expectation. Changing the wording of a line here means
// changing the expected strings in the tests.
class Listener : public mvr::core::PluginHostProxyListener {
public:
    void pluginInstanceCreated(int32_t requestId, mvr::core::PluginInstanceInfo const& info) override {
        // The word "programs" is written even when the list is empty, while parameters appear only
        // as a count. Two programs and two parameters give "created 7 id 1 editor programs One Two
        // parameters 2".
        std::string line = "created " + std::to_string(requestId) + " id " + std::to_string(info.instanceId) +
                           (info.hasEditor ? " editor" : "") + " programs";
        for (String const& p : info.programs)
            line += " " + p.getStdString();
        line += " parameters " + std::to_string(info.parameters.size());
        log.push_back(line);
    }
    void pluginInstanceFailed(int32_t requestId, String const& error) override {
        log.push_back("failed " + std::to_string(requestId) + " " + error.getStdString());
    }
    void pluginInstanceDestroyed(int32_t requestId) override {
        log.push_back("destroyed " + std::to_string(requestId));
    }
    void pluginInstanceNotDestroyed(int32_t requestId, String const& error) override {
        log.push_back("not destroyed " + std::to_string(requestId) + " " + error.getStdString());
    }
    void presetLoaded(int32_t requestId, String const& path) override {
        log.push_back("preset " + std::to_string(requestId) + " " + path.getStdString());
    }
    void presetNotLoaded(int32_t requestId, String const& error) override {
        log.push_back("preset failed " + std::to_string(requestId) + " " + error.getStdString());
    }
    void stateSaved(int32_t requestId, String const& path) override {
        log.push_back("saved " + std::to_string(requestId) + " " + path.getStdString());
    }
    void stateNotSaved(int32_t requestId, String const& error) override {
        log.push_back("not saved " + std::to_string(requestId) + " " + error.getStdString());
    }
    void textComputed(int32_t parameterIndex, int32_t requestId, String const& text) override {
        log.push_back("text " + std::to_string(parameterIndex) + " " + std::to_string(requestId) + " " +
                      text.getStdString());
    }
    void textNotComputed(int32_t parameterIndex, int32_t requestId, String const& error) override {
        log.push_back("no text " + std::to_string(parameterIndex) + " " + std::to_string(requestId) + " " +
                      error.getStdString());
    }
    void valueComputed(int32_t parameterIndex, int32_t requestId, double value) override {
        // std::to_string prints a double with six decimals, so 0.75 is expected as "0.750000".
        log.push_back("value " + std::to_string(parameterIndex) + " " + std::to_string(requestId) + " " +
                      std::to_string(value));
    }
    void valueNotComputed(int32_t parameterIndex, int32_t requestId, String const& error) override {
        log.push_back("no value " + std::to_string(parameterIndex) + " " + std::to_string(requestId) + " " +
                      error.getStdString());
    }
    void hostProxyDied() override { log.push_back("died"); }
    void onParameterValueChanged(int32_t parameterIndex, double value) override {
        log.push_back("value changed " + std::to_string(parameterIndex) + " " + std::to_string(value));
    }
    void onBeginParameterEdit(int32_t parameterIndex) override {
        log.push_back("begin " + std::to_string(parameterIndex));
    }
    void onPluginMisbehaving(String const& reason) override { log.push_back("misbehaving " + reason.getStdString()); }
    void onProcessingRestarted(mvr::core::PluginParameterStates const& parameters, PluginIOState* layout) override {
        // Only the number of parameter states and the presence of a layout are recorded, not their
        // contents.
        log.push_back("restarted " + std::to_string(parameters.size()) + (layout != nullptr ? " layout" : ""));
    }
    // Hands over the lines and leaves the log empty, so each expectation covers just what arrived
    // since the previous take().
    std::vector<std::string> take() {
        std::vector<std::string> taken;
        taken.swap(log);
        return taken;
    }
    std::vector<std::string> log;
};

// Holds a proxy whose posted functions land in a plain vector instead of on a thread. Nothing
// posted takes effect until run() is called, which lets a test look at the state between a reply
// arriving and its being handled.
class PluginDeviceHostProxyTest : public ::testing::Test {
protected:
    void run() {
        std::vector<std::function<void()>> now;
        // The queue is swapped out before anything runs. A function that posts another one then
        // appends to the fresh vector and does not disturb this loop; the new function waits for
        // the next run().
        now.swap(posted);
        for (auto& f : now)
            f();
    }
    // The argument is the position in the sent list, counted from 0. An index past the end throws
    // from at().
    PluginHostAsyncReplyHandler* handlerOf(size_t request) {
        return protocol->sent.at(request)->getAsyncReplyHandler();
    }
    PluginNotificationsHandler* notificationsOf(size_t request) {
        // The cast is unchecked, so the index must be that of a create request; any other request
        // type here would be undefined behaviour.
        return static_cast<CreatePluginInstanceRequest*>(protocol->sent.at(request).get())->getNotificationsHandler();
    }
    // A reply as the host builds it: two parameters (plug-in indices 0 and 3) and two programs.
    SmartPtr<PluginHostReply> createReply(int32_t id) {
        SmartPtr<PluginInstanceState> state(new PluginInstanceState);
        // The plug-in index differs from the list position on purpose: position 1 holds index 3.
        // With equal numbers a test could not tell whether the proxy translates between them.
        for (int index : {0, 3})
            state->addParameterState(new PluginParameterState(
                0.5, String("x"), new PluginParameterInfo(nullptr, index, static_cast<unsigned>(index))));
        state->addProgram(new Program(String("One")));
        state->addProgram(new Program(String("Two")));
        return SmartPtr<PluginHostReply>(new CreatePluginInstanceReply(id, 0, true, state.get(), new PluginIOState));
    }
    mvr::core::PluginLoadRequest load(int32_t requestId) {
        mvr::core::PluginLoadRequest request;
        request.requestId = requestId;
        request.location = String("/p/x.so");
        request.deviceId = String("1234");
        request.initialPluginState = String("/s/state.fxb");
        return request;
    }

    // Members are built in this order and destroyed in reverse. The proxy's constructor needs the
    // protocol, and its posting function writes to this vector, so both are declared before the
    // proxy and outlive it.
    std::vector<std::function<void()>> posted;
    SmartPtr<RecordingProtocolProxy> protocol{new RecordingProtocolProxy};
    PluginDeviceHostProxy proxy{protocol.get(), [this](std::function<void()> f) { posted.push_back(std::move(f)); }};
    Listener listener;
};

TEST_F(PluginDeviceHostProxyTest, AnswersReachTheListenerOnlyThroughTheObjectManagerThread) {
    proxy.createPluginInstance(load(7), &listener);
    // Two ids are in play: the caller's request id 7 does not appear in the message, which carries
    // the instance id 1 instead. Later replies and calls use that 1, and the listener is told 7.
    ASSERT_EQ(protocol->texts(), std::vector<std::string>{"CreatePluginInstance(1, /p/x.so, /s/state.fxb, 1234)"});
    handlerOf(0)->handleReply(createReply(1).get());
    EXPECT_TRUE(listener.log.empty());
    run();
    EXPECT_EQ(listener.take(), std::vector<std::string>{"created 7 id 1 editor programs One Two parameters 2"});

    // A value change names the list position; the listener hears the plug-in's index.
    SmartPtr<PluginNotifications> batch(
        new PluginNotifications(1, {SmartPtr<PluginHostNotification>(new UpdateParameterNotification(1, 0.25)),
                                    SmartPtr<PluginHostNotification>(new BeginOrEndEditParameterNotification(1, true)),
                                    SmartPtr<PluginHostNotification>(new PluginMisbehavingNotification(String("odd"))),
                                    SmartPtr<PluginHostNotification>(new RequestRestartProcessingNotification)}));
    notificationsOf(0)->handleNotifications(batch.get());
    run();
    // The restart notification adds no line to the log. It shows up as a second request to the
    // host, checked next.
    EXPECT_EQ(listener.take(), (std::vector<std::string>{"value changed 3 0.250000", "begin 1", "misbehaving odd"}));
    // An assertion that stops the test, because the following lines index the second request.
    ASSERT_EQ(protocol->sent.size(), 2u);
    EXPECT_EQ(protocol->sent[1]->getType(), PluginHostRequest::READY_TO_RESTART_PROCESSING);
    handlerOf(1)->handleReply(
        SmartPtr<PluginHostReply>(new ReadyToRestartProcessingReply(1, nullptr, new PluginIOState)).get());
    run();
    EXPECT_EQ(listener.take(), std::vector<std::string>{"restarted 0 layout"});

    // One row per kind of request: how to send it, the reply to hand back, and the lines expected
    // for success and for failure. The replies don't contain the request ids 11 to 14, so the
    // proxy has to match each answer to its request itself.
    struct Case {
        std::function<void()> send;
        SmartPtr<PluginHostReply> reply;
        std::string answered;
        std::string failed;
    } const cases[] = {
        {[&] { proxy.loadPreset(1, 11, String("/p.fxp")); }, new LoadPresetReply(1, String("/p.fxp")),
         "preset 11 /p.fxp", "preset failed 11 bad"},
        {[&] { proxy.saveState(1, 12, String("/s.fxb")); }, new SavePresetReply(1, String("/s.fxb")), "saved 12 /s.fxb",
         "not saved 12 bad"},
        {[&] { proxy.computeTextFromNormalizedValue(1, 3, 13, 0.5); },
         new ComputeParameterTextFromNormalizedValueReply(1, 3, 1, 3, String("-6 dB")), "text 3 13 -6 dB",
         "no text 3 13 bad"},
        {[&] { proxy.computeNormalizedValueFromText(1, 3, 14, String("1")); },
         new ComputeParameterNormalizedValueFromTextReply(1, 3, 1, 3, 0.75), "value 3 14 0.750000",
         "no value 3 14 bad"},
    };
    // Each row is sent twice, first answered and then failed, before a single run(). The two lines
    // must therefore come out in the order the answers came in. The newest request is always the
    // last one sent, hence size() - 1.
    for (Case const& c : cases) {
        c.send();
        handlerOf(protocol->sent.size() - 1)->handleReply(c.reply.get());
        c.send();
        handlerOf(protocol->sent.size() - 1)->handleError(String("bad"));
        run();
        EXPECT_EQ(listener.take(), (std::vector<std::string>{c.answered, c.failed}));
    }

    // Destroying the instance cancels its outstanding replies and here sends an unload request.
    // The listener hears "destroyed 20" only after the unload reply has come in and the posted
    // function has run.
    proxy.destroyPluginInstance(1, 20);
    EXPECT_EQ(protocol->cancelled, std::vector<int32_t>{1});
    EXPECT_EQ(protocol->sent.back()->getType(), PluginHostRequest::UNLOAD_PLUGIN);
    handlerOf(protocol->sent.size() - 1)->handleReply(SmartPtr<PluginHostReply>(new PluginUnloadedReply(1)).get());
    run();
    EXPECT_EQ(listener.take(), std::vector<std::string>{"destroyed 20"});
    // A batch for the instance that went is dropped.
    notificationsOf(0)->handleNotifications(batch.get());
    run();
    EXPECT_TRUE(listener.log.empty());
}

// Covers the gap between a create reply being posted and being run: the listener is forgotten in
// between. Nobody is left to own the new instance, so the proxy must ask the host to destroy it
// rather than report it.
TEST_F(PluginDeviceHostProxyTest, ALateCreateReplyForAForgottenListenerDestroysTheNewInstance) {
    proxy.createPluginInstance(load(7), &listener);
    handlerOf(0)->handleReply(createReply(1).get());
    proxy.forgetListener(&listener);
    run();
    EXPECT_TRUE(listener.log.empty());
    EXPECT_EQ(protocol->sent.back()->getType(), PluginHostRequest::DESTROY_PLUGIN_INSTANCE);

    Listener other;
    proxy.createPluginInstance(load(8), &other);
    // A create error reaches the listener with its text unchanged and with the caller's request
    // id, 8.
    handlerOf(protocol->sent.size() - 1)->handleError(String("Could not create plugin instance: no"));
    run();
    EXPECT_EQ(other.take(), std::vector<std::string>{"failed 8 Could not create plugin instance: no"});
    // No run() follows, so the death must be reported within the call itself. The listener hears
    // it although its create request failed, as it was never forgotten.
    proxy.hostDied();
    EXPECT_EQ(other.take(), std::vector<std::string>{"died"});
}

} // namespace
