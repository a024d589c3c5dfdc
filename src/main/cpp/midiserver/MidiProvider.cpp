#include "src/main/cpp/midiserver/MidiProvider.h"

#include "base/core/Mutex.h"
#include "base/core/ProcessStart.h"
#include "base/core/StandardStreams.h"
#include "src/main/cpp/midiserver/AlsaRawMidiApi.h"
#include "src/main/cpp/midiserver/DummyMidiPorts.h"
#include "src/main/cpp/midiserver/MidiEventMatchers.h"
#include "src/main/cpp/midiserver/MidiInput.h"
#include "src/main/cpp/midiserver/MidiOutput.h"
#include "src/main/cpp/midiserver/MidiOutputQueue.h"
#include "src/main/cpp/midiserver/MidiProviderConnection.h"
#include "src/main/cpp/midiserver/MidiProviderMessage.h"
#include "src/main/cpp/midiserver/MidiProviderProtocol.h"

#include <cstdlib>
#include <exception>
#include <string>
#include <vector>

using base::core::SmartPtr;
using base::core::String;
using midi_provider_protocol::isValidPort;

base::core::Semaphore senderThreadSemaphore QUENDA_AT_PROCESS_START_AFTER(14, 1)(0);
base::core::Semaphore receiverThreadSemaphore QUENDA_AT_PROCESS_START_AFTER(14, 1)(0);
base::core::Semaphore midiProviderStoppedSemaphore QUENDA_AT_PROCESS_START_AFTER(14, 1)(0);

base::core::ConcurrentQueue MIDI_SENDER_QUEUE QUENDA_AT_PROCESS_START_AFTER(14, 1)(4096);
base::core::ConcurrentQueue MIDI_RECEIVER_QUEUE QUENDA_AT_PROCESS_START_AFTER(14, 1)(4096);

std::atomic<MidiSystem::MidiInput*> MIDI_IN_DEVICES[128];
std::atomic<MidiSystem::MidiOutput*> MIDI_OUT_DEVICES[128];
std::atomic<int32_t> MIDI_IN_PORT_USE_COUNTS[128];
std::atomic<int32_t> MIDI_OUT_PORT_USE_COUNTS[128];

std::atomic<int64_t> lastMidiDeviceCheckTime{0};
std::atomic<bool> midiDeviceRefreshRequested{false};

std::atomic<MidiProvider*> MidiProvider::sInstance{nullptr};

namespace {

// The matchers published per input port. Each entry holds one reference to what it publishes. A reader
// (the direct mappings on the audio thread) raises `readers` around loading the pointer and taking its
// own reference, and does nothing else: no lock, no allocation, and never the last release.
struct PublishedMatchers {
    std::atomic<MidiSystem::MidiEventMatchers*> current{nullptr};
    std::atomic<int32_t> readers{0};

    ~PublishedMatchers() {
        if (MidiSystem::MidiEventMatchers* matchers = current.load(std::memory_order_acquire))
            matchers->decrementRefCount();
    }
};

PublishedMatchers DIRECT_MIDI_INPUT_MATCHERS[128];

// What a publication replaced, kept with its entry's reference until no reader can still take a
// reference to it (`unreachable`: the entry's readers were seen at 0 after the replacement) and that
// reference is its last one. Provider threads only, under retiredMatchersMutex.
struct RetiredMatchers {
    SmartPtr<MidiSystem::MidiEventMatchers> matchers;
    int32_t port;
    bool unreachable;
};

base::core::Mutex retiredMatchersMutex;
std::vector<RetiredMatchers> retiredMatchers;
std::atomic<int32_t> retiredMatchersCount{0};

void pushSenderRecord(MidiProviderMessage* record) {
    if (!MIDI_SENDER_QUEUE.push(record)) {
        // Full: 4096 records wait already. Dropping the newest keeps the producer from ever waiting.
        record->releaseData();
        delete record;
    }
}

void pushPortRecord(int32_t kind, int32_t port) {
    pushSenderRecord(MidiProviderMessage::create(kind, port, 0, nullptr, 0, 0));
}

// Takes one use; true when it was the first.
bool takeUse(std::atomic<int32_t>& count) {
    return count.fetch_add(1, std::memory_order_acq_rel) == 0;
}

// Gives one use back; true when it was the last. A release without a use changes nothing, so that one
// stray release cannot leave the count below zero and the port unopenable for good.
bool giveUse(std::atomic<int32_t>& count) {
    int32_t current = count.load(std::memory_order_acquire);
    do {
        if (current <= 0)
            return false;
    } while (!count.compare_exchange_weak(current, current - 1, std::memory_order_acq_rel));
    return current == 1;
}

[[noreturn]] void tooManyDevices(char const* line) {
    base::core::OutputStream* out = base::core::getOut();
    out->writeLine(line);
    out->flush();
    std::abort();
}

} // namespace

MidiProvider::MidiProvider(SmartPtr<base::core::Socket> socket) : Thread(String("MIDI Client"), 2), mSocket(socket) {
    for (auto& entry : MIDI_IN_DEVICES)
        entry.store(nullptr, std::memory_order_relaxed);
    for (auto& entry : MIDI_OUT_DEVICES)
        entry.store(nullptr, std::memory_order_relaxed);
    mConnection = std::make_unique<MidiProviderConnection>(this);
    sInstance.store(this, std::memory_order_release);
}

MidiProvider::~MidiProvider() {
    forceCloseStreams();
    if (mSocket)
        mSocket->close();
    join();
    mSocket = nullptr;
    // Wakes and joins the reader (ended by the socket's shutdown) and the sender.
    mConnection.reset();
    MidiProvider* self = this;
    sInstance.compare_exchange_strong(self, nullptr, std::memory_order_acq_rel);
}

void MidiProvider::run() {
    try {
        mConnection->connect(mSocket);
        mConnection->run();
    } catch (base::core::Exception const&) {
    } catch (std::exception const&) {
    }
    midiProviderStoppedSemaphore.release(1);
}

void MidiProvider::forceCloseStreams() {
    if (!mConnection)
        return;
    mConnection->forceCloseStreams();
    if (!wasStarted() || mStopSeen)
        return;
    // The writer loop waits on its semaphore; it sees the cleared flag only once woken.
    receiverThreadSemaphore.release(1);
    try {
        midiProviderStoppedSemaphore.wait();
    } catch (base::core::Exception const&) {
    }
    mStopSeen = true;
}

void wakeUpMidiThreads() {
    senderThreadSemaphore.release(1);
    receiverThreadSemaphore.release(1);
}

void scheduleRefreshMidiDevices() {
    midiDeviceRefreshRequested.store(true, std::memory_order_seq_cst);
}

void midiInPortIncRef(String const& name, int32_t port) {
    if (!isValidPort(port) || !takeUse(MIDI_IN_PORT_USE_COUNTS[port]))
        return;
    if (!MIDI_IN_DEVICES[port].load(std::memory_order_acquire))
        createMidiInputDevice(name, port, MidiProvider::getInstance());
    pushPortRecord(MidiProviderMessage::OPEN_INPUT, port);
}

void midiInPortDecRef(int32_t port) {
    if (!isValidPort(port) || !giveUse(MIDI_IN_PORT_USE_COUNTS[port]))
        return;
    publishDirectMidiInputMatchers(port, nullptr);
    pushPortRecord(MidiProviderMessage::CLOSE_INPUT, port);
}

void midiOutPortIncRef(String const& name, int32_t port) {
    if (!isValidPort(port) || !takeUse(MIDI_OUT_PORT_USE_COUNTS[port]))
        return;
    if (!MIDI_OUT_DEVICES[port].load(std::memory_order_acquire))
        createMidiOutputDevice(name, port, MidiProvider::getInstance());
    pushPortRecord(MidiProviderMessage::OPEN_OUTPUT, port);
}

void midiOutPortDecRef(int32_t port) {
    if (!isValidPort(port) || !giveUse(MIDI_OUT_PORT_USE_COUNTS[port]))
        return;
    pushPortRecord(MidiProviderMessage::CLOSE_OUTPUT, port);
}

void midiSendMessage(int32_t port, int32_t packedMessage, int64_t time) {
    pushSenderRecord(
        MidiProviderMessage::create(MidiProviderMessage::SEND_SHORT, port, packedMessage, nullptr, 0, time));
}

void midiSysexMessage(int32_t port, uint8_t const* data, int32_t length, int64_t time) {
    pushSenderRecord(MidiProviderMessage::create(MidiProviderMessage::SEND_SYSEX, port, 0, data, length, time));
}

MidiSystem::MidiInput* createMidiInputDevice(String const& name, int32_t port, MidiProvider* provider) {
    if (!isValidPort(port))
        tooManyDevices("MAX_MIDI_DEVICES exceeded for inputs");
    MidiSystem::MidiInput* input = MidiSystem::createDummyMidiInput(name, port, provider);
    if (!input)
        input = MidiSystem::AlsaRawMidiApi::_instance.createMidiInput(name, port, provider);
    MIDI_IN_DEVICES[port].store(input, std::memory_order_release);
    return input;
}

MidiSystem::MidiOutput* createMidiOutputDevice(String const& name, int32_t port, MidiProvider* provider) {
    if (!isValidPort(port))
        tooManyDevices("MAX_MIDI_DEVICES exceeded for outputs");
    MidiSystem::MidiOutput* output = MidiSystem::createDummyMidiOutput(name, port, provider);
    if (!output)
        output = MidiSystem::AlsaRawMidiApi::_instance.createMidiOutput(name, port, provider);
    if (!output->hasRealtimeSystemSequencer())
        output = new MidiSystem::MidiOutputQueue(output);
    MIDI_OUT_DEVICES[port].store(output, std::memory_order_release);
    return output;
}

void publishDirectMidiInputMatchers(int32_t port, SmartPtr<MidiSystem::MidiEventMatchers> matchers) {
    if (!isValidPort(port))
        return;
    {
        base::core::LockGuard lock(retiredMatchersMutex);
        // The entry's reference moves from `matchers` to the entry, the replaced one's to the list.
        MidiSystem::MidiEventMatchers* published = matchers.get();
        if (published)
            published->incrementRefCount();
        MidiSystem::MidiEventMatchers* previous =
            DIRECT_MIDI_INPUT_MATCHERS[port].current.exchange(published, std::memory_order_seq_cst);
        if (previous) {
            retiredMatchers.push_back({SmartPtr<MidiSystem::MidiEventMatchers>(previous), port, false});
            previous->decrementRefCount();
            retiredMatchersCount.store(static_cast<int32_t>(retiredMatchers.size()), std::memory_order_release);
        }
    }
    releaseRetiredDirectMidiInputMatchers();
}

SmartPtr<MidiSystem::MidiEventMatchers> getDirectMidiInputMatchers(int32_t port) {
    if (!isValidPort(port))
        return nullptr;
    PublishedMatchers& entry = DIRECT_MIDI_INPUT_MATCHERS[port];
    entry.readers.fetch_add(1, std::memory_order_seq_cst);
    SmartPtr<MidiSystem::MidiEventMatchers> held(entry.current.load(std::memory_order_seq_cst));
    entry.readers.fetch_sub(1, std::memory_order_seq_cst);
    return held;
}

int32_t releaseRetiredDirectMidiInputMatchers() {
    if (retiredMatchersCount.load(std::memory_order_acquire) == 0)
        return 0;
    base::core::LockGuard lock(retiredMatchersMutex);
    int32_t released = 0;
    for (auto retired = retiredMatchers.begin(); retired != retiredMatchers.end();) {
        // A reader that loaded the replaced pointer raised `readers` before the replacement and lowers
        // it only after taking its reference; once it is seen at 0, every holder is counted and the
        // count can only fall.
        if (!retired->unreachable)
            retired->unreachable =
                DIRECT_MIDI_INPUT_MATCHERS[retired->port].readers.load(std::memory_order_seq_cst) == 0;
        if (retired->unreachable && retired->matchers->getRefCount() == 1) {
            retired = retiredMatchers.erase(retired);
            ++released;
        } else {
            ++retired;
        }
    }
    retiredMatchersCount.store(static_cast<int32_t>(retiredMatchers.size()), std::memory_order_release);
    return released;
}

MidiSystem::MidiClockSlaveBuffer* getMidiClockSlave(int32_t port) {
    if (!isValidPort(port))
        return nullptr;
    MidiSystem::MidiInput* input = MIDI_IN_DEVICES[port].load(std::memory_order_acquire);
    return input ? &input->getDispatcher().getClockSlave() : nullptr;
}

String dataToHex(uint8_t const* bytes, int32_t count) {
    static constexpr char DIGITS[] = "0123456789abcdef";
    std::string text;
    for (int32_t i = 0; i < count; ++i) {
        if (i > 0)
            text += ' ';
        text += DIGITS[bytes[i] >> 4];
        text += DIGITS[bytes[i] & 0x0F];
    }
    return String(text);
}
