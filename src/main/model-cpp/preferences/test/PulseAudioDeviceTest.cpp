// The PulseAudio device against a stand-in server: the real main loop of the client library, with
// context and stream functions of our own that answer as a server would (asynchronously, on the loop) or
// fail where a case says so. It shows what the device asks for, how each failure ends an open, and what
// the write path hands the server, which a real server cannot be made to do on purpose.
#include "base/core/Exception.h"
#include "model-gen/mavro_preferences/AudioIoDeviceClass.h"
#include "src/main/model-cpp/preferences/test/AudioHostApiTestSupport.h"
#include "src/main/model-cpp/preferences/test/PulseAudioTestSupport.h"
#include "src/main/model-cpp/preferences/AudioIoDevice.h"
#include "src/main/model-cpp/preferences/HostTimeSmoothing.h"
#include "src/main/model-cpp/preferences/pulseaudio/PulseAudioDynamicLibrary.h"
#include "src/main/model-cpp/preferences/pulseaudio/PulseAudioHostApiIoDevice.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <map>
#include <memory>
#include <utility>
#include <string>
#include <vector>

namespace {

using base::core::SmartPtr;
using base::core::String;
using hostapitest::allocated;
using namespace mvr::preferences;
namespace pa = mvr::preferences::pulse;

// Drives the PulseAudio device through a function table whose loop calls are the client library's
// own and whose context, stream, property and operation calls are lambdas. The lambdas capture
// nothing and find their server through the global `fake`, which must point at a live FakeServer
// before a device uses the table. A test sets outcomes there, opens the device and reads back what
// the lambdas recorded. Answers to connects and timing requests are queued on the loop by
// onLoop(), while requests for audio come from the test itself through onWriteRequested().
constexpr uint8_t GARBAGE = 0x7F;
// Bytes added behind every loan and filled with GARBAGE like the loan itself: a device that writes
// past the end changes one of them, and one that leaves part of the loan unfilled hands GARBAGE on
// as samples.
constexpr size_t CANARY = 64;

// What the stand-in server is told to do, and what it saw. The loop thread writes, the test reads after
// open or close has returned (their semaphore orders the two) or through the atomics.
struct FakeServer {
    // Outcomes.
    bool contextCreationFails = false;
    // A negative result is returned by pa_context_connect at once and no answer follows; otherwise
    // contextOutcome arrives later on the loop. playbackConnectResult and streamOutcome split the
    // same way.
    int connectResult = 0;
    int contextOutcome = pa::CONTEXT_READY;
    // Returned whenever the device asks for the context's error, whatever the state; a failed
    // stream creation is explained by it too.
    int contextErrno = 0;
    bool streamCreationFails = false;
    int playbackConnectResult = 0;
    int streamOutcome = pa::STREAM_READY;
    pa::Microseconds latency = 10000;
    int beginWriteResult = 0;
    // The most bytes one pa_stream_begin_write lends. The default of 1,048,576 is far above the
    // largest block used here (1024 frames of 8 bytes, 8192 bytes), so a loan falls short only
    // where a test lowers the limit.
    size_t loanLimit = 1 << 20;
    // Returned after the write has been recorded, so a refused write still appears in `writes`.
    int writeResult = 0;

    // Records.
    pa::MainLoopApi* api = nullptr;
    std::map<std::string, std::string> properties;
    std::string contextName;
    bool connectArgumentsNull = false;
    // Starts at -1 so that a recorded 0 proves the connect call was made; playbackFlags starts
    // there for the same reason.
    int connectFlags = -1;
    // Goes up when a list is created and down when it is freed. As with contextRefs, streamRefs
    // and operationsAlive, zero at the end means that releases matched creations, and a negative
    // count would mean one release too many.
    int propertyListsAlive = 0;
    int contextRefs = 0;
    int contextState = 0;
    pa::ContextNotifyCallback contextCallback = nullptr;
    void* contextUserData = nullptr;
    std::string streamName;
    pa::SampleSpec sampleSpec{};
    pa::ChannelMap channelMap{};
    pa::BufferAttributes bufferAttributes{};
    int playbackFlags = -1;
    bool playbackArgumentsNull = false;
    int streamRefs = 0;
    int streamState = 0;
    pa::StreamNotifyCallback streamStateCallback = nullptr;
    void* streamUserData = nullptr;
    // For each stream callback, whether the last call of its setter passed a function or null. A
    // name is entered only when its setter is called.
    std::map<std::string, bool> streamCallbacks;
    int operationsAlive = 0;
    // Atomic, like the two counters below, because tests poll them while the loop thread is still
    // running.
    std::atomic<int> triggers{0};
    std::atomic<int> corks{0};
    std::atomic<int> uncorks{0};
    int beginWrites = 0;
    // Replaced by each pa_stream_begin_write, so a pointer from an earlier loan must not be used
    // after the next one is taken.
    std::vector<uint8_t> loan;
    size_t loanedBytes = 0;
    struct Write {
        // True when the data written begins at the loan's first byte, false when the device wrote
        // from memory of its own.
        bool intoLoan;
        // A copy, because the loan is overwritten by the next begin-write.
        std::vector<uint8_t> bytes;
    };
    std::vector<Write> writes;
};

// Set by the fixture around each test; the test of failing opens points it at a server of its own
// for each case.
FakeServer* fake = nullptr;
// This int and the two after it only lend their addresses as opaque handles; their values are not
// used. Since every open gets the same handles, leaks are found by the counts in FakeServer and
// not by comparing pointers.
int contextObject;
int streamObject;
int operationObject;
pa::Context* const CONTEXT = reinterpret_cast<pa::Context*>(&contextObject);
pa::Stream* const STREAM = reinterpret_cast<pa::Stream*>(&streamObject);

// Later, on the loop, as a server's answer arrives.
void onLoop(void (*what)()) {
    // The function pointer itself travels as the user data, so `what` has to be a function or a
    // lambda without captures. The library runs it on a later pass of the loop, after the call
    // that queued it has returned. It needs fake->api, which is recorded when the context is
    // created.
    PulseAudioDynamicLibrary::getInstance().pa_mainloop_api_once(
        fake->api, [](pa::MainLoopApi*, void* action) { reinterpret_cast<void (*)()>(action)(); },
        reinterpret_cast<void*>(what));
}

// Every operation is the same object and only the count tells them apart; pa_operation_unref takes
// one off again.
pa::Operation* newOperation() {
    ++fake->operationsAlive;
    return reinterpret_cast<pa::Operation*>(&operationObject);
}

// The function table handed to the device under test. Its constructor only stores the lambdas and
// calls none of them, so it can run as a fixture member before SetUp() has set `fake`.
class FakeLibrary : public PulseAudioDynamicLibrary {
public:
    FakeLibrary() {
        PulseAudioDynamicLibrary& real = PulseAudioDynamicLibrary::getInstance();
        // Must come before the copies below: they take the pointers as they are at that moment and
        // would not follow a later load.
        real.loadLibrary();
        pa_mainloop_api_once = real.pa_mainloop_api_once;
        pa_mainloop_new = real.pa_mainloop_new;
        pa_mainloop_free = real.pa_mainloop_free;
        pa_mainloop_get_api = real.pa_mainloop_get_api;
        pa_mainloop_iterate = real.pa_mainloop_iterate;
        pa_mainloop_prepare = real.pa_mainloop_prepare;
        pa_mainloop_poll = real.pa_mainloop_poll;
        pa_mainloop_dispatch = real.pa_mainloop_dispatch;
        pa_mainloop_quit = real.pa_mainloop_quit;
        pa_mainloop_wakeup = real.pa_mainloop_wakeup;

        // The opaque list is really a std::map on the heap; the setter and the free function cast
        // it back to the same type.
        pa_proplist_new = [] {
            ++fake->propertyListsAlive;
            return reinterpret_cast<pa::PropertyList*>(new std::map<std::string, std::string>);
        };
        pa_proplist_sets = [](pa::PropertyList* list, char const* key, char const* value) {
            (*reinterpret_cast<std::map<std::string, std::string>*>(list))[key] = value;
            return 0;
        };
        pa_proplist_free = [](pa::PropertyList* list) {
            --fake->propertyListsAlive;
            delete reinterpret_cast<std::map<std::string, std::string>*>(list);
        };
        pa_strerror = [](int error) {
            // Static because the caller receives a bare pointer into it. The next call overwrites
            // the text, so a message has to be copied before another error is looked up.
            static std::string text;
            text = "fake error " + std::to_string(error);
            return text.c_str();
        };

        pa_context_new_with_proplist = [](pa::MainLoopApi* api, char const* name, pa::PropertyList const* list) {
            fake->api = api;
            fake->contextName = name;
            // Copied here, since the device may free its list as soon as the context exists. The
            // records are made before the failure check, and a failed creation adds no reference.
            fake->properties = *reinterpret_cast<std::map<std::string, std::string> const*>(list);
            if (fake->contextCreationFails)
                return static_cast<pa::Context*>(nullptr);
            ++fake->contextRefs;
            return CONTEXT;
        };
        pa_context_set_state_callback = [](pa::Context*, pa::ContextNotifyCallback callback, void* userData) {
            fake->contextCallback = callback;
            fake->contextUserData = userData;
        };
        pa_context_connect = [](pa::Context*, char const* server, int flags, pa::SpawnApi const* spawn) {
            fake->connectArgumentsNull = !server && !spawn;
            fake->connectFlags = flags;
            // A refused connect queues nothing, so no state callback follows and the device has
            // only the return value to go by.
            if (fake->connectResult < 0)
                return fake->connectResult;
            onLoop([] {
                // The state changes before the callback runs, because the callback is not given
                // the state and has to ask pa_context_get_state for it. The callback may have been
                // taken off since the connect, hence the check for null.
                fake->contextState = fake->contextOutcome;
                if (fake->contextCallback)
                    fake->contextCallback(CONTEXT, fake->contextUserData);
            });
            return 0;
        };
        pa_context_get_state = [](pa::Context const*) { return fake->contextState; };
        pa_context_errno = [](pa::Context const*) { return fake->contextErrno; };
        // Changes the state without calling the callback, so a device that closes gets no further
        // notice from here.
        pa_context_disconnect = [](pa::Context*) { fake->contextState = pa::CONTEXT_TERMINATED; };
        pa_context_unref = [](pa::Context*) { --fake->contextRefs; };

        pa_stream_new = [](pa::Context*, char const* name, pa::SampleSpec const* format, pa::ChannelMap const* map) {
            fake->streamName = name;
            fake->sampleSpec = *format;
            fake->channelMap = *map;
            if (fake->streamCreationFails)
                return static_cast<pa::Stream*>(nullptr);
            ++fake->streamRefs;
            return STREAM;
        };
        pa_stream_set_state_callback = [](pa::Stream*, pa::StreamNotifyCallback callback, void* userData) {
            fake->streamStateCallback = callback;
            fake->streamUserData = userData;
            fake->streamCallbacks["state"] = callback != nullptr;
        };
        pa_stream_set_write_callback = [](pa::Stream*, pa::StreamRequestCallback callback, void*) {
            fake->streamCallbacks["write"] = callback != nullptr;
        };
        pa_stream_set_read_callback = [](pa::Stream*, pa::StreamRequestCallback callback, void*) {
            fake->streamCallbacks["read"] = callback != nullptr;
        };
        pa_stream_set_overflow_callback = [](pa::Stream*, pa::StreamNotifyCallback callback, void*) {
            fake->streamCallbacks["overflow"] = callback != nullptr;
        };
        pa_stream_set_underflow_callback = [](pa::Stream*, pa::StreamNotifyCallback callback, void*) {
            fake->streamCallbacks["underflow"] = callback != nullptr;
        };
        pa_stream_set_started_callback = [](pa::Stream*, pa::StreamNotifyCallback callback, void*) {
            fake->streamCallbacks["started"] = callback != nullptr;
        };
        pa_stream_set_latency_update_callback = [](pa::Stream*, pa::StreamNotifyCallback callback, void*) {
            fake->streamCallbacks["latency"] = callback != nullptr;
        };
        pa_stream_set_moved_callback = [](pa::Stream*, pa::StreamNotifyCallback callback, void*) {
            fake->streamCallbacks["moved"] = callback != nullptr;
        };
        pa_stream_set_suspended_callback = [](pa::Stream*, pa::StreamNotifyCallback callback, void*) {
            fake->streamCallbacks["suspended"] = callback != nullptr;
        };
        pa_stream_set_event_callback = [](pa::Stream*, pa::StreamEventCallback callback, void*) {
            fake->streamCallbacks["event"] = callback != nullptr;
        };
        pa_stream_set_buffer_attr_callback = [](pa::Stream*, pa::StreamNotifyCallback callback, void*) {
            fake->streamCallbacks["buffer_attr"] = callback != nullptr;
        };
        pa_stream_connect_playback = [](pa::Stream*, char const* sink, pa::BufferAttributes const* attributes,
                                        int flags, pa::ChannelVolumes const* volume, pa::Stream* sync) {
            fake->bufferAttributes = *attributes;
            fake->playbackFlags = flags;
            fake->playbackArgumentsNull = !sink && !volume && !sync;
            // As with the context: a refusal is the return value alone, an accepted connect is
            // answered later on the loop.
            if (fake->playbackConnectResult < 0)
                return fake->playbackConnectResult;
            onLoop([] {
                fake->streamState = fake->streamOutcome;
                if (fake->streamStateCallback)
                    fake->streamStateCallback(STREAM, fake->streamUserData);
            });
            return 0;
        };
        pa_stream_get_state = [](pa::Stream const*) { return fake->streamState; };
        pa_stream_update_timing_info = [](pa::Stream*, pa::StreamSuccessCallback callback, void* userData) {
            // The lambda given to onLoop() cannot capture, so the callback and its user data wait
            // in statics. There is room for one request at a time: a second one made before the
            // first is answered would take its place.
            static pa::StreamSuccessCallback pending;
            static void* pendingUserData;
            pending = callback;
            pendingUserData = userData;
            onLoop([] { pending(STREAM, 1, pendingUserData); });
            return newOperation();
        };
        pa_stream_get_latency = [](pa::Stream*, pa::Microseconds* latency, int* negative) {
            *latency = fake->latency;
            *negative = 0;
            return 0;
        };
        pa_stream_trigger = [](pa::Stream*, pa::StreamSuccessCallback, void*) {
            // The operation is counted before the atomic goes up, so a test that has seen the new
            // trigger count also sees that this operation was counted. pa_stream_cork keeps the
            // same order.
            pa::Operation* operation = newOperation();
            fake->triggers.fetch_add(1);
            return operation;
        };
        pa_stream_cork = [](pa::Stream*, int cork, pa::StreamSuccessCallback, void*) {
            pa::Operation* operation = newOperation();
            // PulseAudio uses one call to pause (1) and to resume (0); counting them apart lets a
            // test tell a restart from a first start.
            if (cork == 1)
                fake->corks.fetch_add(1);
            else
                fake->uncorks.fetch_add(1);
            return operation;
        };
        pa_operation_unref = [](pa::Operation*) { --fake->operationsAlive; };
        pa_stream_disconnect = [](pa::Stream*) {
            fake->streamState = pa::STREAM_TERMINATED;
            return 0;
        };
        pa_stream_unref = [](pa::Stream*) { --fake->streamRefs; };

        pa_stream_begin_write = [](pa::Stream*, void** data, size_t* bytes) {
            // Counted before the failure check, so a refused loan is still seen as an attempt.
            ++fake->beginWrites;
            if (fake->beginWriteResult < 0)
                return fake->beginWriteResult;
            // May lend less than was asked for, and the size goes back through `bytes`. With a
            // limit of 8000, a request for 8192 gets 8000 bytes, in a buffer of 8064 with the
            // canary.
            fake->loanedBytes = std::min(*bytes, fake->loanLimit);
            fake->loan.assign(fake->loanedBytes + CANARY, GARBAGE);
            *data = fake->loan.data();
            *bytes = fake->loanedBytes;
            return 0;
        };
        pa_stream_write = [](pa::Stream*, void const* data, size_t bytes, pa::FreeCallback, int64_t offset, int seek) {
            // Accepts only writes that append at the current position; anything else fails with a
            // number that no case expects in a message.
            if (offset != 0 || seek != pa::SEEK_RELATIVE)
                return -99;
            auto const* first = static_cast<uint8_t const*>(data);
            // Compares with the first byte of the loan only: a write from the middle of a loan
            // would count as the device's own memory.
            fake->writes.push_back({first == fake->loan.data(), std::vector<uint8_t>(first, first + bytes)});
            return fake->writeResult;
        };
        setBound(true);
    }
};

// Devices are locals of the test bodies, so they go before the library table and the server record
// they work with, which are members here.
class PulseAudioDeviceTest : public ::testing::Test {
protected:
    void SetUp() override { fake = &mServer; }
    // Runs after the test body has returned, so a device released at the end of the body can still
    // call into the table.
    void TearDown() override { fake = nullptr; }

    // Builds the device without opening it, with rate and block size already in the model. Each
    // call puts a new model into mModel in place of the previous one.
    SmartPtr<PulseAudioHostApiIoDevice> deviceAt(double rate, int32_t blockSize) {
        modeltest::registeredModel();
        mModel = allocated<AudioIoDevice>(AudioIoDeviceClass::getInstance());
        mModel->doSetSelectedSampleRate(rate);
        mModel->doSetSelectedBlockSize(blockSize);
        return SmartPtr<PulseAudioHostApiIoDevice>(new PulseAudioHostApiIoDevice(mModel.get(), mLibrary));
    }
    // An exception from open() passes through, so a test that gets a device back has had an open
    // that did not throw.
    SmartPtr<PulseAudioHostApiIoDevice> openedAt(double rate, int32_t blockSize) {
        SmartPtr<PulseAudioHostApiIoDevice> device = deviceAt(rate, blockSize);
        device->open();
        return device;
    }
    // Returns the message of the IOException that open() throws. An exception of another type is
    // not caught and fails the test by itself.
    std::string openFailure(PulseAudioHostApiIoDevice* device) {
        try {
            device->open();
        } catch (base::core::IOException const& e) {
            return modeltest::text(e.getMessage());
        }
        // Equal to none of the expected messages, so an open that wrongly succeeds fails the
        // comparison.
        return "no exception";
    }
    // The written bytes, all writes joined, as floats.
    std::vector<float> writtenSamples() const {
        std::vector<uint8_t> bytes;
        for (auto const& write : mServer.writes)
            bytes.insert(bytes.end(), write.bytes.begin(), write.bytes.end());
        // The samples are interleaved, left at even and right at odd positions. Bytes that do not
        // make up a whole float at the end are left out, so tests check the byte counts of the
        // writes separately.
        std::vector<float> samples(bytes.size() / sizeof(float));
        std::memcpy(samples.data(), bytes.data(), samples.size() * sizeof(float));
        return samples;
    }

    FakeServer mServer;
    FakeLibrary mLibrary;
    SmartPtr<AudioIoDevice> mModel;
};

TEST_F(PulseAudioDeviceTest, OpeningIntroducesTheClientAndAsksForTwoStereoBlocks) {
    std::vector<std::string> sent;
    SmartPtr<PulseAudioHostApiIoDevice> device = deviceAt(48000, 512);
    // Latencies of an earlier open, so that resetting them is a change that travels.
    mModel->doSetActiveInputLatency(64);
    mModel->doSetActiveOutputLatency(128);
    // The two latencies are set before the recording starts, so `sent` holds only what the open
    // itself changes.
    sent = hostapitest::sentBy(mModel.get(), [&] { device->open(); });

    EXPECT_EQ(device->getOpenState(), PulseAudioHostApiIoDevice::READY);
    EXPECT_TRUE(device->isOpen());
    EXPECT_EQ(pulsetest::threadsNamed("PulseAudio"), 1);
    EXPECT_EQ(mServer.contextName, "Quenda Studio");
    EXPECT_EQ(mServer.properties, (std::map<std::string, std::string>{
                                      {"media.role", "production"},
                                      {"filter.want", ""},
                                      {"filter.apply", ""},
                                      {"application.name", "Quenda Studio"},
                                      {"application.id", "quenda.QuendaStudio"},
                                      {"application.version", "X.Y.Z"},
                                      {"application.icon_name", "quenda_studio"},
                                      {"application.language", "en_US"},
                                  }));
    // The context has its own copy of the properties, so the device's list must already be freed
    // once the open is done.
    EXPECT_EQ(mServer.propertyListsAlive, 0);
    EXPECT_TRUE(mServer.connectArgumentsNull);
    EXPECT_EQ(mServer.connectFlags, 0);
    EXPECT_EQ(mServer.streamName, "output");
    EXPECT_EQ(mServer.sampleSpec.format, 5);
    EXPECT_EQ(mServer.sampleSpec.rate, 48000u);
    EXPECT_EQ(mServer.sampleSpec.channels, 2);
    EXPECT_EQ(mServer.channelMap.channels, 2);
    EXPECT_EQ(mServer.channelMap.map[0], 1);
    EXPECT_EQ(mServer.channelMap.map[1], 2);
    EXPECT_EQ(mServer.bufferAttributes.maxlength, 0xFFFFFFFFu);
    // One block is 512 frames of two 4-byte floats, 4096 bytes. The target length is two blocks,
    // 8192 bytes, and the smallest request is one block.
    EXPECT_EQ(mServer.bufferAttributes.tlength, 8192u);
    EXPECT_EQ(mServer.bufferAttributes.prebuf, 0xFFFFFFFFu);
    EXPECT_EQ(mServer.bufferAttributes.minreq, 4096u);
    EXPECT_EQ(mServer.bufferAttributes.fragsize, 4096u);
    EXPECT_EQ(mServer.playbackFlags, 0x2000);
    EXPECT_TRUE(mServer.playbackArgumentsNull);
    // Looking up a name whose setter was never called enters it as false, so a callback the device
    // forgot fails here as well.
    for (char const* callback : {"state", "write", "read", "overflow", "underflow", "started", "latency", "moved",
                                 "suspended", "event", "buffer_attr"})
        EXPECT_TRUE(mServer.streamCallbacks[callback]) << callback;
    // 10,000 us at 48 kHz, into the model device for the application.
    EXPECT_EQ(device->getOutputLatencyInSamples(), 480);
    EXPECT_EQ(sent, (std::vector<std::string>{"set 5761=0", "set 5762=480"}));

    device->close();
    EXPECT_FALSE(device->isOpen());
    EXPECT_EQ(pulsetest::threadsNamedOnceSettled("PulseAudio", 0), 0);
    // Each of these was installed during the open. A callback left behind could still be called
    // for a device that is closed, so every setter must have been called again with null.
    for (auto const& [name, installed] : mServer.streamCallbacks)
        EXPECT_FALSE(installed) << name << " still installed";
    EXPECT_EQ(mServer.contextCallback, nullptr);
    EXPECT_EQ(mServer.streamRefs, 0);
    EXPECT_EQ(mServer.contextRefs, 0);
    EXPECT_EQ(mServer.operationsAlive, 0);
}

TEST_F(PulseAudioDeviceTest, EveryFailureEndsTheOpenWithItsMessageAndNothingLeftRunning) {
    // Each case breaks one step, in the order the open takes them: creating the context,
    // connecting it, its state, then the same three for the stream. The functions in the table
    // have no captures, so they work on the server they are passed.
    struct {
        char const* name;
        void (*arrange)(FakeServer&);
        char const* message;
    } const cases[] = {
        {"no context", [](FakeServer& s) { s.contextCreationFails = true; }, "Count not create pulse audio's context"},
        {"connect refused", [](FakeServer& s) { s.connectResult = -6; },
         "pulseDLL.pa_context_connect(_paCtx, nullptr, PA_CONTEXT_NOFLAGS, nullptr) failed: fake error -6"},
        {"context failed",
         [](FakeServer& s) {
             s.contextOutcome = pa::CONTEXT_FAILED;
             s.contextErrno = 6;
         },
         "Could not connect to the PulseAudio server: fake error 6"},
        {"context terminated",
         [](FakeServer& s) {
             s.contextOutcome = pa::CONTEXT_TERMINATED;
             s.contextErrno = 0;
         },
         "Could not connect to the PulseAudio server: fake error 0"},
        {"no stream",
         [](FakeServer& s) {
             s.streamCreationFails = true;
             // pa_stream_new reports failure only as a null pointer, so the number in the message
             // has to come from the context's error. The refused connects are different: their
             // messages quote the value the call returned.
             s.contextErrno = 3;
         },
         "pulseDLL.pa_stream_new(_paCtx, \"output\", &_sampleSpec, &_channelMap) failed: fake error 3"},
        {"playback refused", [](FakeServer& s) { s.playbackConnectResult = -2; },
         "pulseDLL.pa_stream_connect_playback(_outputStream, nullptr, &_bufferAttr, flags, nullptr, nullptr) "
         "failed: fake error -2"},
        {"stream failed", [](FakeServer& s) { s.streamOutcome = pa::STREAM_FAILED; },
         "Could not initialize pulse audio output stream."},
        {"stream terminated", [](FakeServer& s) { s.streamOutcome = pa::STREAM_TERMINATED; },
         "Could not initialize pulse audio output stream."},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh server for each case keeps outcomes and counts from carrying over. It is
        // declared before the device, so it is still there when the device is released.
        FakeServer server;
        fake = &server;
        c.arrange(server);
        SmartPtr<PulseAudioHostApiIoDevice> device = deviceAt(48000, 256);
        EXPECT_EQ(openFailure(device.get()), c.message);
        // The failure outlives the exception: the message and the FAILED state can still be read
        // from the device afterwards.
        EXPECT_EQ(modeltest::text(device->getErrorMessage()), c.message);
        EXPECT_EQ(device->getOpenState(), PulseAudioHostApiIoDevice::FAILED);
        EXPECT_FALSE(device->isOpen());
        // No close() has been called at this point, so the failed open itself must have ended its
        // thread and released everything it had created.
        EXPECT_EQ(pulsetest::threadsNamedOnceSettled("PulseAudio", 0), 0);
        EXPECT_EQ(server.propertyListsAlive, 0);
        EXPECT_EQ(server.contextRefs, 0);
        EXPECT_EQ(server.streamRefs, 0);
        EXPECT_EQ(server.operationsAlive, 0);
        // Starting what failed to open is refused like starting what was never opened.
        EXPECT_THROW(device->startProcessing(), base::core::IOException);
    }
}

TEST_F(PulseAudioDeviceTest, StartTriggersAndStopCorksOnTheLoop) {
    SmartPtr<PulseAudioHostApiIoDevice> device = openedAt(48000, 256);
    device->startProcessing();
    // The trigger is made on the loop and may come after startProcessing() has returned, so the
    // test waits for the count to change.
    EXPECT_TRUE(pulsetest::eventually([&] { return mServer.triggers.load() == 1; }));
    device->stopProcessing();
    EXPECT_TRUE(pulsetest::eventually([&] { return mServer.corks.load() == 1; }));
    EXPECT_EQ(mServer.uncorks.load(), 0) << "a new stream plays without being uncorked";
    // Started again after the stop: uncorked, then triggered.
    device->startProcessing();
    EXPECT_TRUE(pulsetest::eventually([&] { return mServer.triggers.load() == 2; }));
    // Needs no wait of its own: the uncork comes before the trigger, and the second trigger has
    // just been seen.
    EXPECT_EQ(mServer.uncorks.load(), 1);
    device->stopProcessing();
    EXPECT_TRUE(pulsetest::eventually([&] { return mServer.corks.load() == 2; }));
    device->close();
    // A plain int that the loop thread also changes, so it is read only after close() has
    // returned.
    EXPECT_EQ(mServer.operationsAlive, 0);

    // Closed and opened again: a new loop, context and stream.
    device->open();
    EXPECT_EQ(device->getOpenState(), PulseAudioHostApiIoDevice::READY);
    EXPECT_EQ(pulsetest::threadsNamed("PulseAudio"), 1);
    // Opened once more without a close: the earlier context and stream are released, not abandoned.
    device->open();
    EXPECT_EQ(device->getOpenState(), PulseAudioHostApiIoDevice::READY);
    EXPECT_EQ(pulsetest::threadsNamed("PulseAudio"), 1);
    EXPECT_EQ(mServer.contextRefs, 1);
    EXPECT_EQ(mServer.streamRefs, 1);
    device->close();
    EXPECT_EQ(pulsetest::threadsNamedOnceSettled("PulseAudio", 0), 0);
    EXPECT_EQ(mServer.contextRefs, 0);
}

// The write path is driven from the test thread while the loop idles: the same calls the loop would make.
TEST_F(PulseAudioDeviceTest, EachWholeBlockOfARequestRunsOneEngineBlock) {
    SmartPtr<PulseAudioHostApiIoDevice> device = openedAt(48000, 512);
    // With frequency 0 the tone is a constant, 0.25 on the left and -0.25 on the right, so that
    // samples can be compared exactly and swapped channels would show.
    pulsetest::ToneEngine engine(device.get(), 0, 0.25f);
    engine.start();
    // Two channels of 4-byte floats make 8 bytes a frame, so a block here is 4096 bytes.
    size_t const block = 512 * 8;
    // 4096 * 5 / 2 is 10,240 bytes: two whole blocks and 2048 bytes over. The call runs the engine
    // on this thread, so the results can be checked without waiting.
    device->onWriteRequested(block * 5 / 2);
    EXPECT_EQ(engine.root()->chunks(), 2);
    ASSERT_EQ(mServer.writes.size(), 2u);
    for (auto const& write : mServer.writes) {
        EXPECT_TRUE(write.intoLoan);
        EXPECT_EQ(write.bytes.size(), block);
    }
    std::vector<float> samples = writtenSamples();
    for (size_t i = 0; i < samples.size(); i += 2) {
        ASSERT_EQ(samples[i], 0.25f) << i;
        ASSERT_EQ(samples[i + 1], -0.25f) << i;
    }
    // The half block left over is not asked for again; a request of less than a block writes nothing.
    device->onWriteRequested(block / 2);
    EXPECT_EQ(engine.root()->chunks(), 2);
    EXPECT_EQ(mServer.writes.size(), 2u);
    // Still one loan for each whole block: neither the leftover half nor the short request went as
    // far as asking for memory.
    EXPECT_EQ(mServer.beginWrites, 2);
    engine.stop();
    device->close();
}

TEST_F(PulseAudioDeviceTest, BlocksNobodyFilledAreSilence) {
    struct {
        char const* name;
        bool engine;
        bool started;
        bool pushes;
    } const cases[] = {
        {"no engine", false, false, false},
        {"an engine that pushes nothing", true, true, false},
        {"an engine that is stopped", true, false, true},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        // All cases share the fixture's server, so the writes of the previous case have to go
        // first.
        mServer.writes.clear();
        SmartPtr<PulseAudioHostApiIoDevice> device = openedAt(48000, 256);
        std::unique_ptr<pulsetest::ToneEngine> engine;
        if (c.engine) {
            engine = std::make_unique<pulsetest::ToneEngine>(device.get(), 0, 0.5f, c.pushes);
            // setEngine() alone attaches the engine without starting it. This engine would push
            // 0.5, so silence shows that the device does not take output from a stopped one.
            if (c.started)
                engine->start();
            else
                device->setEngine(engine.get());
        }
        // Two blocks of 256 frames. They must be written even with nothing to play, and since each
        // loan arrives full of GARBAGE, zeros in them prove that the device cleared the memory
        // itself.
        device->onWriteRequested(256 * 8 * 2);
        ASSERT_EQ(mServer.writes.size(), 2u);
        for (float sample : writtenSamples())
            ASSERT_EQ(sample, 0.0f);
        if (engine)
            engine->stop();
        // The engine is declared after the device and is destroyed first, so the device must let
        // go of it here.
        device->setEngine(nullptr);
        device->close();
    }
}

TEST_F(PulseAudioDeviceTest, AShortLoanIsFilledToItsEndAndTheRestWrittenAfterIt) {
    // 1000 frames, 24 fewer than the block of 1024 that the device will ask room for.
    mServer.loanLimit = 1000 * 8;
    SmartPtr<PulseAudioHostApiIoDevice> device = openedAt(48000, 1024);
    pulsetest::ToneEngine engine(device.get(), 0, 0.125f);
    engine.start();
    device->onWriteRequested(1024 * 8);
    // One engine block although there are two writes: the rest comes from the block already
    // rendered, not from running the engine again.
    EXPECT_EQ(engine.root()->chunks(), 1);
    ASSERT_EQ(mServer.writes.size(), 2u);
    EXPECT_TRUE(mServer.writes[0].intoLoan);
    EXPECT_EQ(mServer.writes[0].bytes.size(), 1000u * 8);
    // The last 24 frames, 192 bytes, did not fit into the loan and are written from the device's
    // own memory.
    EXPECT_FALSE(mServer.writes[1].intoLoan);
    EXPECT_EQ(mServer.writes[1].bytes.size(), 24u * 8);
    std::vector<float> samples = writtenSamples();
    ASSERT_EQ(samples.size(), 2048u);
    for (size_t i = 0; i < samples.size(); i += 2) {
        ASSERT_EQ(samples[i], 0.125f) << i;
        ASSERT_EQ(samples[i + 1], -0.125f) << i;
    }
    // Nothing past the loan was touched.
    for (size_t i = mServer.loanedBytes; i < mServer.loan.size(); ++i)
        ASSERT_EQ(mServer.loan[i], GARBAGE) << i;
    engine.stop();
    device->close();
}

TEST_F(PulseAudioDeviceTest, AFailedLoanOrWriteEndsTheOutputWithItsMessage) {
    struct {
        char const* name;
        int beginWriteResult;
        int writeResult;
        size_t writes;
        char const* message;
    } const cases[] = {
        {"loan refused", -5, 0, 0,
         "pulseDLL.pa_stream_begin_write(_outputStream, &outputData, &outputBytes) failed: fake error -5"},
        {"write refused", 0, -7, 1,
         "pulseDLL.pa_stream_write(_outputStream, _outputSamples, expectBytes, nullptr, 0, PA_SEEK_RELATIVE) "
         "failed: fake error -7"},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        mServer.writes.clear();
        mServer.beginWrites = 0;
        mServer.beginWriteResult = c.beginWriteResult;
        mServer.writeResult = c.writeResult;
        SmartPtr<PulseAudioHostApiIoDevice> device = openedAt(48000, 256);
        // Three blocks are requested, yet only one loan is attempted below: the first failure ends
        // the request and the other two blocks are dropped.
        device->onWriteRequested(256 * 8 * 3);
        EXPECT_EQ(device->getOpenState(), PulseAudioHostApiIoDevice::FAILED);
        EXPECT_EQ(modeltest::text(device->getErrorMessage()), c.message);
        EXPECT_EQ(mServer.beginWrites, 1);
        EXPECT_EQ(mServer.writes.size(), c.writes);
        // The device feeds the stream no more.
        device->onWriteRequested(256 * 8);
        EXPECT_EQ(mServer.beginWrites, 1);
        // A failure after the open leaves no completion behind: close still waits for its own work.
        device->close();
        EXPECT_EQ(mServer.streamRefs, 0);
        EXPECT_EQ(mServer.contextRefs, 0);
        EXPECT_EQ(pulsetest::threadsNamedOnceSettled("PulseAudio", 0), 0);
    }
}

// A root that pushes one prepared buffer with a channel list at an offset and frame count of its own.
struct Push {
    char const* name;
    uint32_t channels;
    bool compressed;
    // Entry j is the output that buffer channel j goes to. With {1, 0}, channel 0 (0.125) goes
    // right and channel 1 (0.25) goes left. Entries other than 0 and 1 name no output of the
    // device, and that channel is dropped.
    std::vector<int> list;
    // The frame of the block at which the push begins; frames before it stay silent.
    unsigned int offset;
    // May ask for more than fits: 100 frames at offset 24 fill only frames 24 to 31 of a 32-frame
    // block.
    unsigned int frames;
    // Per frame of the block: left, right. Buffer channel j holds (j + 1) * 0.125 in every frame.
    std::vector<std::pair<float, float>> expected;
};

TEST_F(PulseAudioDeviceTest, PushedChannelsLandInTheirOutputsAndNeverBeyondTheBlock) {
    float const a = 0.125f, b = 0.25f;
    // Builds an expected block of 32 frames: silence, with `head` in `count` frames from `at` on,
    // cut off at the end of the block. A count of 0 gives a silent block.
    auto frames = [](std::pair<float, float> head, unsigned int count, unsigned int at) {
        std::vector<std::pair<float, float>> block(32, {0.0f, 0.0f});
        for (unsigned int k = at; k < at + count && k < 32; ++k)
            block[k] = head;
        return block;
    };
    Push const cases[] = {
        {"stereo as it is", 2, false, {0, 1}, 0, 32, frames({a, b}, 32, 0)},
        {"stereo swapped", 2, false, {1, 0}, 0, 32, frames({b, a}, 32, 0)},
        {"mono to the right", 1, false, {1}, 0, 32, frames({0.0f, a}, 32, 0)},
        {"compressed stereo", 2, true, {0, 1}, 0, 32, frames({a, b}, 32, 0)},
        {"an output the device lacks", 2, false, {0, 5}, 0, 32, frames({a, 0.0f}, 32, 0)},
        {"a negative output", 2, false, {-1, 1}, 0, 32, frames({0.0f, b}, 32, 0)},
        {"four channels, two listed", 4, false, {0, 1}, 0, 32, frames({a, b}, 32, 0)},
        {"a stereo buffer with one entry", 2, false, {1}, 0, 32, frames({0.0f, a}, 32, 0)},
        {"at an offset", 2, false, {0, 1}, 8, 16, frames({a, b}, 16, 8)},
        {"running past the block", 2, false, {0, 1}, 24, 100, frames({a, b}, 8, 24)},
        {"starting past the block", 2, false, {0, 1}, 32, 8, frames({a, b}, 0, 0)},
    };
    for (Push const& c : cases) {
        SCOPED_TRACE(c.name);
        mServer.writes.clear();
        SmartPtr<PulseAudioHostApiIoDevice> device = openedAt(48000, 32);
        // 64 frames, twice the device's block, so that a push which ran on past the block would
        // still find samples to write.
        engine::AudioBuffer* buffer = engine::AudioBuffer::create(64, c.channels);
        float pattern[8];
        // Repeats the channel values over eight samples: 0.125, 0.25, 0.125, 0.25 and so on for
        // two channels.
        for (uint32_t j = 0; j < 8; ++j)
            pattern[j] = float(j % c.channels + 1) * a;
        if (c.compressed) {
            // Only the pattern is handed over here, with no fill frame by frame; the output must
            // still equal that of the uncompressed stereo case in all 32 frames.
            buffer->afterCompressedWrite<2>(pattern);
        } else {
            for (uint32_t k = 0; k < 64; ++k)
                for (uint32_t j = 0; j < c.channels; ++j)
                    buffer->data()[k * c.channels + j] = float(j + 1) * a;
            buffer->afterWrite(false);
        }
        // The callback refers to `buffer` and `c` of this pass of the loop, so the engine has to
        // be stopped before either goes away.
        pulsetest::RootEngine engine(device.get(), new pulsetest::PushingRoot(device.get(), [&](engine::IoDevice* d,
                                                                                                 engine::Context const*) {
            d->pushOutput(buffer, c.list.data(), int(c.list.size()), c.frames, c.offset);
        }));
        engine.start();
        device->onWriteRequested(32 * 8);
        engine.stop();
        std::vector<float> samples = writtenSamples();
        ASSERT_EQ(samples.size(), 64u);
        for (unsigned int k = 0; k < 32; ++k) {
            EXPECT_EQ(samples[2 * k], c.expected[k].first) << "frame " << k;
            EXPECT_EQ(samples[2 * k + 1], c.expected[k].second) << "frame " << k;
        }
        device->close();
        // Freed last, after the engine has stopped and the device has closed, because the root
        // hands out this pointer whenever a block runs.
        std::free(buffer);
    }
}

TEST(PulseAudioHostTimeTest, ThePredictionFollowsTheClockWithinFiftyMilliseconds) {
    // 2^40 is a multiple of 256, so shifting it right by 8 loses nothing and the expected values
    // follow from the difference to the clock alone.
    int64_t const predicted = int64_t(1) << 40;
    // Up to 50,000,000 either way the result moves 1/256 of the distance towards the clock: 25,600
    // ahead gives 100. The limit itself still counts as near and rounds down, giving +195,312 and
    // -195,313. One step further, the prediction is dropped and the clock's value is taken as it
    // is.
    struct {
        int64_t now;
        int64_t expected;
    } const cases[] = {
        {predicted, predicted},
        {predicted + 25600, predicted + 100},
        {predicted - 25600, predicted - 100},
        {predicted + 50000000, predicted - (predicted >> 8) + ((predicted + 50000000) >> 8)},
        {predicted - 50000000, predicted - (predicted >> 8) + ((predicted - 50000000) >> 8)},
        {predicted + 50000001, predicted + 50000001},
        {predicted - 50000001, predicted - 50000001},
    };
    for (auto const& c : cases)
        EXPECT_EQ(smoothHostTime(predicted, c.now), c.expected) << c.now - predicted;
}

} // namespace
