#include "src/main/cpp/midiserver/AlsaRawMidiInput.h"

#include "src/main/cpp/midiserver/AlsaRawMidiApi.h"

#include <cerrno>
#include <pthread.h>
#include <time.h>

using base::core::String;

namespace MidiSystem {

// The reader can be cancelled only inside its blocking read: a cancellation anywhere else (in a write to
// the error stream while it holds that stream's lock, say) could leave a lock taken for good.
class AlsaRawMidiInput::ReaderThread : public base::core::Thread {
public:
    explicit ReaderThread(AlsaRawMidiInput* input) : Thread(String("AlsaRawMidiInput reader"), 0), mInput(input) {}
    void initializeThread() override {
        pthread_setcancelstate(PTHREAD_CANCEL_DISABLE, nullptr);
        Thread::initializeThread();
    }
    void run() override { mInput->run(); }

private:
    AlsaRawMidiInput* mInput;
};

AlsaRawMidiInput::AlsaRawMidiInput(String const& name, MidiProvider*, int32_t port)
    : MidiInput(name, nullptr, port), mReadBuffer(new uint8_t[READ_SIZE]) {}

AlsaRawMidiInput::~AlsaRawMidiInput() {
    close();
}

bool AlsaRawMidiInput::open() {
    if (isOpen())
        return true;
    AlsaRawMidiApi& api = AlsaRawMidiApi::_instance;
    api.lock();
    int index = getIndexForMidiInDevice(getName());
    if (index < 0) {
        api.unlock();
        return false;
    }
    stopReader();
    if (snd_rawmidi_t* handle = mHandle.exchange(nullptr))
        mLibrary->rawmidiClose(handle);
    mLibrary = api.getLibrary();
    snd_rawmidi_t* handle = nullptr;
    bool opened = mLibrary->rawmidiOpen(&handle, api.getInputId(index).getStdString().c_str(), true) >= 0;
    if (opened) {
        mHandle.store(handle, std::memory_order_release);
        mStop.store(false, std::memory_order_release);
        mReader = new ReaderThread(this);
        mReader->start();
    }
    api.unlock();
    return opened;
}

void AlsaRawMidiInput::stopReader() {
    if (!mReader)
        return;
    mStop.store(true, std::memory_order_release);
    // The reader waits in its blocking read, the one place where it accepts the cancellation.
    pthread_t thread = mReader->getThreadId().getHandle();
    if (thread != 0)
        pthread_cancel(thread);
    mReader->join();
    mReader = nullptr;
}

void AlsaRawMidiInput::close() {
    stopReader();
    if (snd_rawmidi_t* handle = mHandle.exchange(nullptr))
        mLibrary->rawmidiClose(handle);
}

void AlsaRawMidiInput::run() {
    base::core::Thread::setThreadName("ALSA RawMidiInput");
    if (mStop.load(std::memory_order_acquire))
        return;
    while (isOpen() && !mStop.load(std::memory_order_acquire))
        readInput();
}

void AlsaRawMidiInput::readInput() {
    snd_rawmidi_t* handle = mHandle.load(std::memory_order_acquire);
    pthread_setcancelstate(PTHREAD_CANCEL_ENABLE, nullptr);
    ssize_t result = mLibrary->rawmidiRead(handle, mReadBuffer.get(), READ_SIZE);
    pthread_setcancelstate(PTHREAD_CANCEL_DISABLE, nullptr);
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    int64_t time = static_cast<int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
    if (result < 0) {
        if (result == -EAGAIN || result == -EINTR)
            return;
        // The device is gone or failed: the input closes itself and the reader ends.
        if (mHandle.compare_exchange_strong(handle, nullptr))
            mLibrary->rawmidiClose(handle);
        return;
    }
    mParser.parse(mReadBuffer.get(), static_cast<size_t>(result), time, getDispatcher());
}

} // namespace MidiSystem
