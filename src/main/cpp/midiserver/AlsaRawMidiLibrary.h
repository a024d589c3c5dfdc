// The raw MIDI ports' door to libasound: one virtual method per library call that the port lists and
// the ALSA port objects make (card iteration, control interfaces and their raw MIDI information, raw
// MIDI streams). The methods of this class call libasound itself; a test derives from it to play cards
// and byte streams that the machine does not have, or to make a call fail. Every method returns what its
// libasound call returns: 0 or a count on success, a negative error code on failure.
//
// Threads: the listing calls run on the MIDI provider's writer loop, opening and closing on its sender
// thread, reads on an input's reader thread and writes on an output queue's thread; the object has no
// state of its own.
#pragma once

#include <alsa/asoundlib.h>

#include <string>
#include <sys/types.h>

namespace MidiSystem {

class AlsaRawMidiLibrary {
public:
    // What the control interface reports of one raw MIDI device and subdevice in one direction. A
    // failed request leaves what the library left in its information record (an empty name, count 0).
    struct RawMidiInfo {
        int subdeviceCount = 0;
        std::string name;
        std::string subdeviceName;
    };

    virtual ~AlsaRawMidiLibrary() = default;

    // The process-wide instance that calls libasound.
    static AlsaRawMidiLibrary* getSystemLibrary();

    virtual int cardNext(int* card);
    // Opens the control interface `name` (for instance "hw:1") in blocking mode.
    virtual int ctlOpen(snd_ctl_t** ctl, char const* name);
    virtual int ctlClose(snd_ctl_t* ctl);
    virtual int ctlRawmidiNextDevice(snd_ctl_t* ctl, int* device);
    // snd_ctl_rawmidi_info for the device, subdevice and direction; `info` is filled whatever it returns.
    virtual int ctlRawmidiInfo(snd_ctl_t* ctl, int device, int subdevice, bool isInput, RawMidiInfo* info);

    // Opens one direction of the raw MIDI device `id` (for instance "hw:1,0,2") in blocking mode.
    virtual int rawmidiOpen(snd_rawmidi_t** handle, char const* id, bool isInput);
    virtual ssize_t rawmidiRead(snd_rawmidi_t* handle, void* buffer, size_t size);
    virtual ssize_t rawmidiWrite(snd_rawmidi_t* handle, void const* buffer, size_t size);
    virtual int rawmidiDrain(snd_rawmidi_t* handle);
    virtual int rawmidiClose(snd_rawmidi_t* handle);
};

} // namespace MidiSystem
