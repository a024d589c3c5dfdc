// A libasound stand-in for the raw MIDI ports: scripted cards with raw MIDI devices and subdevices, and
// streams whose input is a pipe (the test writes what the device "receives") and whose output is
// recorded. This machine has no sound kernel, so the port lists and port objects are tested on it.
#pragma once

#include "src/main/cpp/midiserver/AlsaRawMidiLibrary.h"

#include <cerrno>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace midi_test {

// The handles given out are plain pointers to the scripted Card or the opened Stream, cast to the
// ALSA types. Fill in cards before opening a control, since resizing the vector would move the
// Card behind an open handle. Streams are kept until the library is destroyed, so a test can still
// look at one after it was closed.
class FakeRawMidiLibrary : public MidiSystem::AlsaRawMidiLibrary {
public:
    struct Device {
        std::string name;
        // One entry per subdevice: its name, empty for an unnamed one.
        std::vector<std::string> inputs;
        std::vector<std::string> outputs;
    };
    struct Card {
        // Set to false, ctlOpen() fails for this card, as if it could not be reached.
        bool controlOpens = true;
        std::vector<Device> devices;
    };
    struct Stream {
        std::string id;
        bool isInput = false;
        // The input's pipe: the reader's end and the end the test feeds.
        int readFd = -1;
        int feedFd = -1;
        bool closed = false;
        int drains = 0;
        std::vector<uint8_t> written;
    };

    ~FakeRawMidiLibrary() override {
        for (auto& stream : mStreams)
            closeFds(*stream);
    }

    std::vector<Card> cards;
    // A write answers this error code when non-zero.
    int writeError = 0;

    // Follows ALSA's way of listing: start with -1, get the next index, and -1 again after the
    // last. Two cards give 0, 1, -1.
    int cardNext(int* card) override {
        int next = *card + 1;
        *card = next < static_cast<int>(cards.size()) ? next : -1;
        return 0;
    }
    int ctlOpen(snd_ctl_t** ctl, char const* name) override {
        int card = -1;
        // Accepts names such as "hw:1" whose number is an index into cards.
        if (std::sscanf(name, "hw:%d", &card) != 1 || card < 0 || card >= static_cast<int>(cards.size()) ||
            !cards[static_cast<size_t>(card)].controlOpens)
            return -ENOENT;
        *ctl = reinterpret_cast<snd_ctl_t*>(&cards[static_cast<size_t>(card)]);
        ++controlsOpen;
        return 0;
    }
    int ctlClose(snd_ctl_t*) override {
        --controlsOpen;
        return 0;
    }
    int ctlRawmidiNextDevice(snd_ctl_t* ctl, int* device) override {
        int next = *device + 1;
        *device = next < static_cast<int>(cardOf(ctl).devices.size()) ? next : -1;
        return 0;
    }
    int ctlRawmidiInfo(snd_ctl_t* ctl, int device, int subdevice, bool isInput, RawMidiInfo* info) override {
        Device const& d = cardOf(ctl).devices[static_cast<size_t>(device)];
        std::vector<std::string> const& subdevices = isInput ? d.inputs : d.outputs;
        // A device without subdevices in this direction answers -ENXIO, which is how a caller
        // tells an input-only device from one with outputs.
        if (subdevices.empty() || subdevice >= static_cast<int>(subdevices.size()))
            return -ENXIO;
        info->subdeviceCount = static_cast<int>(subdevices.size());
        info->name = d.name;
        info->subdeviceName = subdevices[static_cast<size_t>(subdevice)];
        return 0;
    }

    int rawmidiOpen(snd_rawmidi_t** handle, char const* id, bool isInput) override {
        if (!hasSubdevice(id, isInput))
            return -ENOENT;
        auto stream = std::make_unique<Stream>();
        stream->id = id;
        stream->isInput = isInput;
        // Only inputs get a pipe; an output keeps both descriptors at -1 and records into written.
        if (isInput) {
            int fds[2];
            if (::pipe2(fds, O_CLOEXEC) != 0)
                return -errno;
            stream->readFd = fds[0];
            stream->feedFd = fds[1];
        }
        std::lock_guard<std::mutex> lock(mMutex);
        *handle = reinterpret_cast<snd_rawmidi_t*>(stream.get());
        // The handle is taken before this move, which leaves stream empty. The Stream itself stays
        // where it is when the vector grows.
        mStreams.push_back(std::move(stream));
        return 0;
    }
    ssize_t rawmidiRead(snd_rawmidi_t* handle, void* buffer, size_t size) override {
        // Blocks until bytes arrive, so it runs without mMutex: feed() and unplug() need that
        // mutex to find the stream and could otherwise never wake the reader.
        ssize_t n = ::read(streamOf(handle).readFd, buffer, size);
        if (n < 0)
            return -errno;
        // The test closed its end: the device went away.
        return n == 0 ? -ENODEV : n;
    }
    ssize_t rawmidiWrite(snd_rawmidi_t* handle, void const* buffer, size_t size) override {
        // A scripted error is returned before anything is recorded; otherwise the whole buffer is
        // taken, never a part.
        if (writeError)
            return writeError;
        auto const* bytes = static_cast<uint8_t const*>(buffer);
        std::lock_guard<std::mutex> lock(mMutex);
        streamOf(handle).written.insert(streamOf(handle).written.end(), bytes, bytes + size);
        return static_cast<ssize_t>(size);
    }
    int rawmidiDrain(snd_rawmidi_t* handle) override {
        std::lock_guard<std::mutex> lock(mMutex);
        ++streamOf(handle).drains;
        return 0;
    }
    int rawmidiClose(snd_rawmidi_t* handle) override {
        std::lock_guard<std::mutex> lock(mMutex);
        Stream& stream = streamOf(handle);
        stream.closed = true;
        // Just the reader's end is closed. The feeding end belongs to the test and goes with
        // unplug() or the destructor.
        if (stream.readFd != -1)
            ::close(stream.readFd);
        // -1 marks it as closed, so that the destructor does not close a number that may be in use
        // again.
        stream.readFd = -1;
        return 0;
    }

    // The streams opened so far, in order (closed ones too).
    size_t getNumStreams() {
        std::lock_guard<std::mutex> lock(mMutex);
        return mStreams.size();
    }
    Stream& getStream(size_t index) {
        std::lock_guard<std::mutex> lock(mMutex);
        return *mStreams[index];
    }
    // Returns a copy made under the lock, which stays unchanged while another thread goes on
    // writing.
    std::vector<uint8_t> getWritten(size_t index) {
        std::lock_guard<std::mutex> lock(mMutex);
        return mStreams[index]->written;
    }
    bool isClosed(size_t index) {
        std::lock_guard<std::mutex> lock(mMutex);
        return mStreams[index]->closed;
    }
    // What the input device of stream `index` receives.
    void feed(size_t index, std::vector<uint8_t> const& bytes) {
        // The lock is released again before the write, which then wakes a waiting rawmidiRead().
        int fd = getStream(index).feedFd;
        (void)!::write(fd, bytes.data(), bytes.size());
    }
    // The device of input stream `index` goes away.
    void unplug(size_t index) {
        // With the feeding end closed, a reader first gets the bytes still in the pipe, then end
        // of file, which rawmidiRead() turns into -ENODEV.
        Stream& stream = getStream(index);
        ::close(stream.feedFd);
        stream.feedFd = -1;
    }

    // Goes up with each opened control and down with each close, so 0 after a listing means that
    // none was left open.
    int controlsOpen = 0;

private:
    static Card& cardOf(snd_ctl_t* ctl) { return *reinterpret_cast<Card*>(ctl); }
    static Stream& streamOf(snd_rawmidi_t* handle) { return *reinterpret_cast<Stream*>(handle); }
    static void closeFds(Stream& stream) {
        if (stream.readFd != -1)
            ::close(stream.readFd);
        if (stream.feedFd != -1)
            ::close(stream.feedFd);
        stream.readFd = stream.feedFd = -1;
    }
    bool hasSubdevice(char const* id, bool isInput) const {
        int card, device, subdevice;
        // All three numbers are required: "hw:0,1,0" is card 0, device 1, subdevice 0, while
        // "hw:0,1" is turned down. Each index is checked before it is used.
        if (std::sscanf(id, "hw:%d,%d,%d", &card, &device, &subdevice) != 3 || card < 0 ||
            card >= static_cast<int>(cards.size()))
            return false;
        auto const& devices = cards[static_cast<size_t>(card)].devices;
        if (device < 0 || device >= static_cast<int>(devices.size()))
            return false;
        auto const& subdevices =
            isInput ? devices[static_cast<size_t>(device)].inputs : devices[static_cast<size_t>(device)].outputs;
        return subdevice >= 0 && subdevice < static_cast<int>(subdevices.size());
    }

    // Held while mStreams changes or is searched, and while written bytes, drains and closing are
    // recorded, as ports may use a stream from another thread than the test's.
    std::mutex mMutex;
    std::vector<std::unique_ptr<Stream>> mStreams;
};

} // namespace midi_test
