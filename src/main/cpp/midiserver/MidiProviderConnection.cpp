/*
 * Carries MIDI between the application's socket and the port objects by way of two queues, each
 * emptied by a loop that sleeps on its own semaphore. run() turns received records into socket
 * messages and adds port lists when they change; runSenderThread() turns sender records into calls
 * on the port objects. connect() has to come before run(), which returns at once without a socket.
 * Stopping means clearing the running flag, then waking the loops, then joining; a loop woken
 * before the flag is cleared could go back to sleep and block the join.
 */
#include "src/main/cpp/midiserver/MidiProviderConnection.h"

#include "base/core/Exception.h"
#include "base/core/TextEncoding.h"
#include "base/core/Time.h"
#include "src/main/cpp/midiserver/DummyMidiPorts.h"
#include "src/main/cpp/midiserver/MidiApi.h"
#include "src/main/cpp/midiserver/MidiInput.h"
#include "src/main/cpp/midiserver/MidiOutput.h"
#include "src/main/cpp/midiserver/MidiProvider.h"
#include "src/main/cpp/midiserver/MidiProviderConnectionReaderThread.h"
#include "src/main/cpp/midiserver/MidiProviderMessage.h"
#include "src/main/cpp/midiserver/MidiProviderProtocol.h"
#include "src/main/cpp/midiserver/MidiSenderThread.h"

#include <exception>
#include <memory>

using base::core::SmartPtr;
using base::core::String;

namespace {

// A minimum distance, not a period: the check runs only when the writer wakes. After a check at
// 10000, a wake at 12000 is still too early and one at 12001 checks again.
constexpr int64_t PORT_LIST_CHECK_INTERVAL_MS = 2000;

// The payload has to go first, as it is reached through the record.
struct RecordDeleter {
    void operator()(MidiProviderMessage* record) const {
        record->releaseData();
        delete record;
    }
};
using Record = std::unique_ptr<MidiProviderMessage, RecordDeleter>;

// Each reset() deletes the record popped before it, so a loop can reuse one Record, leave a turn
// early or throw without losing any.
bool popRecord(base::core::ConcurrentQueue& queue, Record& record) {
    void* entry;
    if (!queue.tryPop(entry))
        return false;
    record.reset(static_cast<MidiProviderMessage*>(entry));
    return true;
}

} // namespace

MidiProviderConnection::MidiProviderConnection(MidiProvider* provider) : mProvider(provider) {}

MidiProviderConnection::~MidiProviderConnection() {
    // Always wake and join: the provider clears the running flag before it gets here, and a sender left
    // waiting on its semaphore would never end.
    mRunning.store(false, std::memory_order_release);
    joinThreads();
    // The reader works on this socket's streams, so the socket is let go only after the join.
    mSocket = nullptr;
}

void MidiProviderConnection::connect(SmartPtr<base::core::Socket> socket) {
    mSocket = socket;
    mReaderThread =
        new MidiProviderConnectionReaderThread(this, socket->getInputStream().get(), socket->getOutputStream().get());
    mReaderThread->start();
    mSenderThread = new MidiSenderThread(this);
    mSenderThread->start();
}

void MidiProviderConnection::exit() {
    // The exchange lets a single caller do the joining. If forceCloseStreams() cleared the flag
    // earlier, this returns too and the destructor joins.
    if (!mRunning.exchange(false, std::memory_order_acq_rel))
        return;
    joinThreads();
}

// Expects the running flag to be cleared already. The references are nulled afterwards, so the
// destructor can call this again after exit() and join nothing twice.
void MidiProviderConnection::joinThreads() {
    wakeUpMidiThreads();
    if (mReaderThread)
        mReaderThread->join();
    if (mSenderThread)
        mSenderThread->join();
    mReaderThread = nullptr;
    mSenderThread = nullptr;
}

void MidiProviderConnection::run() {
    if (!mSocket)
        return;
    SmartPtr<base::core::OutputStream> out(new base::core::DelegatingOutputStream(
        mSocket->getOutputStream().get(), base::core::TextEncoding::getUTF8(), base::core::LITTLE));
    try {
        // The flag is tested before the wait, so the wake-up that ends a waiting loop still gets
        // one full turn and sends what is queued.
        while (isRunning()) {
            receiverThreadSemaphore.wait();
            checkPortLists(out.get());
            sendReceivedMidi(out.get());
            out->flush();
        }
    } catch (base::core::Exception const&) {
        // A failed write: the application closed the connection. Nothing reconnects.
    } catch (std::exception const&) {
    }
}

void MidiProviderConnection::checkPortLists(base::core::OutputStream* out) {
    int64_t now = base::core::currentTimeMillis();
    if (now <= lastMidiDeviceCheckTime.load(std::memory_order_relaxed) + PORT_LIST_CHECK_INTERVAL_MS)
        return;
    // Stored before the lists are compared, so an unchanged result also delays the next device
    // scan.
    lastMidiDeviceCheckTime.store(now, std::memory_order_relaxed);
    std::vector<String> inputNames;
    std::vector<String> outputNames;
    if (collectChangedPortLists(inputNames, outputNames)) {
        midi_provider_protocol::writePortList(out, inputNames, outputNames);
        out->flush();
    }
    // Reached only after a real check; a request that meets the early return above stays set for a
    // later wake.
    midiDeviceRefreshRequested.store(false, std::memory_order_seq_cst);
}

bool MidiProviderConnection::collectChangedPortLists(std::vector<String>& inputNames,
                                                     std::vector<String>& outputNames) {
    // The refresh comes first so that the comparison and the names below work on the current
    // devices.
    MidiSystem::refreshDeviceList();
    bool dummyNamesChanged = MidiSystem::listDummyInputsAndOutputNames(inputNames, outputNames);
    // Asked every time: it also remembers the names for the next comparison.
    bool alsaNamesChanged = MidiSystem::hasMidiDevicesChanged();
    // A change of either kind is enough, and the system's ports are then appended behind the dummy
    // names.
    if (!dummyNamesChanged && !alsaNamesChanged)
        return false;
    for (int i = 0, count = MidiSystem::getNumInputs(); i < count; ++i)
        inputNames.push_back(MidiSystem::getInputName(i));
    for (int i = 0, count = MidiSystem::getNumOutputs(); i < count; ++i)
        outputNames.push_back(MidiSystem::getOutputName(i));
    return true;
}

void MidiProviderConnection::sendReceivedMidi(base::core::OutputStream* out) {
    Record record;
    while (popRecord(MIDI_RECEIVER_QUEUE, record))
        midi_provider_protocol::writeReceivedMidi(out, *record);
}

void MidiProviderConnection::runSenderThread() {
    try {
        while (isRunning()) {
            senderThreadSemaphore.wait();
            performSenderQueue();
            releaseRetiredDirectMidiInputMatchers();
        }
    } catch (base::core::Exception const&) {
        // The semaphore failed; the outputs are still closed below.
    }
    // Reached after a normal end as well as after an exception, once this thread performs no more
    // records.
    for (auto& entry : MIDI_OUT_DEVICES) {
        MidiSystem::MidiOutput* output = entry.load(std::memory_order_acquire);
        if (output && output->isOpen())
            output->close();
    }
}

void MidiProviderConnection::performSenderQueue() {
    Record record;
    while (popRecord(MIDI_SENDER_QUEUE, record)) {
        int32_t port = record->port;
        // The record is still freed, by the next pop or at the end of the function.
        if (!midi_provider_protocol::isValidPort(port))
            continue;
        // Looked up for each record when it is performed, not when it was queued, so a port
        // without an object by then is skipped.
        MidiSystem::MidiOutput* output = MIDI_OUT_DEVICES[port].load(std::memory_order_acquire);
        MidiSystem::MidiInput* input = MIDI_IN_DEVICES[port].load(std::memory_order_acquire);
        switch (record->type) {
        case MidiProviderMessage::SEND_SYSEX:
            if (output) {
                // Read before takeData() because C++ does not fix the order in which arguments are
                // evaluated. Without an output the block is never taken and goes with the record.
                int32_t length = record->length;
                // The output owns the block from here and returns it once sent.
                output->sendSysexMessage(record->takeData(), length, record->time);
            }
            break;
        case MidiProviderMessage::SEND_SHORT:
            if (output)
                output->sendShortMessage(record->value, record->time);
            break;
        case MidiProviderMessage::OPEN_OUTPUT:
            if (output)
                output->open();
            break;
        case MidiProviderMessage::CLOSE_OUTPUT:
            if (output)
                output->close();
            break;
        case MidiProviderMessage::OPEN_INPUT:
            if (input)
                input->open();
            break;
        case MidiProviderMessage::CLOSE_INPUT:
            if (input)
                input->close();
            break;
        default:
            break;
        }
    }
}
