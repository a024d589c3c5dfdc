// A real synthesizer behind the plug-in device contents' node: dpf-plugins-vst's Kars runs in our plug-in
// host process (over its worker pipe and the shared audio memory), gets a note through the node's
// note-to-MIDI conversion, sounds, rings out after the note-off and is suspended after two seconds of
// silence. Skipped when the plug-in or the host program is not there.
#include "model-gen/mavro_core/Vst2PluginDeviceContentsClass.h"
#include "model-gen/test/ComponentTestSupport.h"
#include "src/main/cpp/core/Context.h"
#include "src/main/cpp/dsp/AudioBuffer.h"
#include "src/main/cpp/plugin/PluginHostReplies.h"
#include "src/main/cpp/plugin/RemotePluginHostProxy.h"
#include "src/main/cpp/plugin/test/PluginHostTestSupport.h"
#include "src/main/cpp/port/EventOutport.h"
#include "src/main/model-cpp/device/PluginDeviceContentsNode.h"
#include "src/main/model-cpp/device/Vst2PluginDeviceContents.h"

#include "base/core/NamedPipe.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace {

using base::core::SmartPtr;
using base::core::String;
namespace core = mvr::core;

// Drives one Kars instance in a separate host process from a single test thread, which plays both
// the model side (messages to the node) and the audio side (chunks). The fixture checks the
// prerequisites and sets up the audio memory; the test then creates the instance through the
// proxy, waits for the asynchronous reply, and hands proxy and audio context to the node. From
// there each step queues note events in a shared outport and pulls one chunk, whose peak level is
// the measure for silence and sound. Teardown has to drop the node before the proxy shuts down.
constexpr char const* KARS = "/usr/lib/vst/Kars-vst.so";
constexpr unsigned N = 256;

// Empty when the variable is not set, which SetUp treats like a program that is not built.
std::string hostProgram() {
    char const* dir = std::getenv("QUENDA_TEST_BINARY_DIR");
    return dir != nullptr ? std::string(dir) + "/app/plugin-host/plugin-host64" : std::string();
}

// Collects host deaths instead of reacting to them; the test reads the list under the same lock at
// its end.
class NoDeaths : public RemotePluginHostProxyManager {
public:
    void pluginHostProxyDied(RemotePluginHostProxy*, String const& message, bool) override {
        std::lock_guard<std::mutex> guard(lock);
        deaths.push_back(message.getStdString());
    }
    std::mutex lock;
    std::vector<std::string> deaths;
};

// Outcome of the create request, polled by the test. done is set last, so once it reads true, io
// and error are final and can be read without the lock.
class CreationReply : public PluginHostAsyncReplyHandler {
public:
    // Leaves both io and error empty, so a canceled request passes the error check and fails the
    // test at its check of io.
    void replyCanceled() override { done = true; }
    void handleReply(PluginHostReply* reply) override {
        std::lock_guard<std::mutex> guard(lock);
        // A reply of another type leaves io null but still ends the wait.
        if (auto* created = dynamic_cast<CreatePluginInstanceReply*>(reply))
            io = created->getIOState();
        done = true;
    }
    void handleError(String const& message) override {
        std::lock_guard<std::mutex> guard(lock);
        error = message.getStdString();
        done = true;
    }
    std::atomic<bool> done{false};
    std::mutex lock;
    SmartPtr<PluginIOState> io;
    std::string error;
};

class PluginDeviceKarsTest : public plugin_host_test::XServerTest {
protected:
    void SetUp() override {
        if (!std::filesystem::exists(KARS))
            GTEST_SKIP() << "dpf-plugins-vst is not installed";
        if (hostProgram().empty() || !std::filesystem::exists(hostProgram()))
            GTEST_SKIP() << "the plug-in host program is not built";
        if (!serverStarted)
            GTEST_SKIP() << "no X server for the host program";
        modeltest::registeredModel();
        // Set only after the last skip, so TearDown can take a null mName as the sign that the
        // audio contexts were never initialised.
        mName = std::make_unique<plugin_host_test::PrivateAudioMemoryName>("kars");
        PluginAudioThreadContextManager::init(2, true);
    }
    void TearDown() override {
        // Must go first: the node is connected to notes, which is declared after it and would
        // otherwise be destroyed before it.
        node.reset();
        if (proxy)
            proxy->shutdown();
        proxy = nullptr;
        if (mName) {
            PluginAudioThreadContextManager::shutdown();
            std::error_code ignored;
            // Removes the directory only if it is empty; a failure is ignored.
            std::filesystem::remove(base::core::NamedPipe::getPipeDirectory().getStdString(), ignored);
        }
        mName.reset();
    }

    // Peak of the node's audio output in this chunk.
    float chunk(engine::Context& context) {
        node->processf(&context);
        context.incrementIteration();
        // The events have been consumed by this chunk; left in the buffer, the same note would be
        // delivered again in the next one.
        static_cast<engine::EventBuffer<engine::NoteEvent>*>(notes.getEventBuffer())->clear();
        float left[N], right[N];
        float* pair[2] = {left, right};
        static_cast<engine::AudioOutport*>(node->getOutport(0))->getBuffer()->toChannelArray(pair, N);
        float peak = 0;
        for (unsigned i = 0; i < N; ++i)
            peak = std::max({peak, std::fabs(left[i]), std::fabs(right[i])});
        return peak;
    }
    // Only queues the event; it takes effect in the next chunk() call.
    void note(int32_t type, int key, float velocity) {
        engine::NoteEvent event;
        event.type = type;
        event.key = key;
        event.transition.value = velocity;
        static_cast<engine::EventBuffer<engine::NoteEvent>*>(notes.getEventBuffer())->addEvent(event);
    }

    std::unique_ptr<plugin_host_test::PrivateAudioMemoryName> mName;
    NoDeaths manager;
    SmartPtr<RemotePluginHostProxy> proxy;
    SmartPtr<core::Vst2PluginDeviceContents> contents;
    std::unique_ptr<core::PluginDeviceContentsNode> node;
    engine::EventOutport notes{12, 64};
};

TEST_F(PluginDeviceKarsTest, KarsInTheHostProcessSoundsForANoteRingsOutAndIsSuspended) {
    proxy =
        RemotePluginHostProxy::create(&manager, String(hostProgram().c_str()), String("kars"), 48000, int(N), true,
                                      static_cast<engine::IoDevice::IoDeviceType>(0), String("Dummy"), String("Dummy"));
    ASSERT_TRUE(proxy);
    SmartPtr<CreationReply> reply(new CreationReply);
    int32_t const id =
        proxy->createPluginInstance(PluginApiType::Vst2, String(KARS), String(), String(), reply.get(), nullptr);
    // Waits at most 1000 x 10 ms, about 10 seconds.
    for (int i = 0; i < 1000 && !reply->done; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(reply->done) << "no answer to the create request";
    ASSERT_TRUE(reply->error.empty()) << reply->error;
    ASSERT_TRUE(reply->io);
    SmartPtr<PluginAudioContext> audio = proxy->createClientAudioContext(id, reply->io.get());
    ASSERT_TRUE(audio);
    ASSERT_GE(audio->getNumOutputChannels(), 1);

    contents =
        modeltest::withDefaults<core::Vst2PluginDeviceContents>(core::Vst2PluginDeviceContentsClass::getInstance(), 20);
    node.reset(new core::PluginDeviceContentsNode(contents.get()));
    // Delivers the message synchronously and then frees the arguments.
    auto send = [&](unsigned int message, engine::Arguments* arguments) {
        node->onMessage(message, arguments);
        delete arguments;
    };
    send(core::PluginDeviceContents::SET_AUTO_SUSPEND, engine::Arguments::createWithInt(1));
    // The message carries bare pointers, so a reference to each object is added by hand; the
    // SmartPtrs here keep their own.
    proxy->incrementRefCount();
    audio->incrementRefCount();
    send(core::PluginDeviceContents::SET_HOST_PROXY, engine::Arguments::createWithPointer(proxy.get())
                                                         ->addPointer(audio.get())
                                                         ->addBool(reply->io->hasNoteOutput()));
    node->connectInport(1, &notes);
    node->setDeviceActive(true);
    node->startProcessing();

    engine::Context context;
    context.setSampleRate(48000.0);
    // Must equal the length given to the proxy and the size of the arrays in chunk().
    context.setLen(N);
    EXPECT_LT(chunk(context), 1e-6f) << "silent without notes";
    note(engine::NoteEvent::NOTE_ON, 60, 0.8f);
    float loudest = 0;
    // 40 x 256 frames at 48000 Hz are 213 ms.
    for (int i = 0; i < 40; ++i) // about 200 ms
        loudest = std::max(loudest, chunk(context));
    EXPECT_GT(loudest, 0.01f) << "the note sounds";
    EXPECT_TRUE(node->isPluginStarted());
    note(engine::NoteEvent::NOTE_OFF, 60, 0.0f);
    // It rings out, falls silent and, two seconds later, is suspended: at most 30 s of audio.
    int chunks = 0;
    int sounding = 0;
    float last = 1;
    // The cap is 30 * 48000 / 256 = 5625 chunks, so a node that never falls asleep fails the test
    // instead of hanging it.
    while (!node->isAsleep() && chunks < 30 * 48000 / int(N)) {
        last = chunk(context);
        // Counts chunks whose peak reaches 2^-23, about 1.2e-7; anything quieter counts as
        // silence.
        sounding += last >= 0x1p-23f ? 1 : 0;
        ++chunks;
    }
    EXPECT_GE(sounding, 1) << "the note rings on after its note-off";
    EXPECT_TRUE(node->isAsleep()) << "still awake after " << chunks << " chunks, last peak " << last;
    EXPECT_FALSE(node->isPluginStarted());
    // 2 * 48000 / 256 = 375, so at least 376 chunks must have passed, the ringing ones included.
    EXPECT_GT(chunks, 2 * 48000 / int(N)) << "more than two seconds of silence came first";
    EXPECT_FALSE(node->hasHostDied());
    std::lock_guard<std::mutex> guard(manager.lock);
    EXPECT_TRUE(manager.deaths.empty());
}

} // namespace
