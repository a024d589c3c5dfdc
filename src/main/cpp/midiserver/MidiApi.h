// The MIDI hardware layer's back-end interface and the free functions over the port lists.
//
// A back-end lists the ports it serves under unique display names and makes port objects for them. The
// only back-end is ALSA raw MIDI (AlsaRawMidiApi, api number 3); the free functions below all answer
// from it. The MIDI provider's writer loop refreshes the lists and reports changes to the application;
// port objects look their names up when they open.
#pragma once

#include "base/core/String.h"

#include <cstdint>
#include <vector>

class MidiProvider;

namespace MidiSystem {

class MidiInput;
class MidiOutput;

class MidiApi {
public:
    static constexpr int32_t ALSA_RAW_MIDI = 3;

    struct PortInfo {
        int32_t api = 0;
        bool isInput = false;
        // The port's position in its list when it was added.
        int32_t index = 0;
        // The unique display name.
        base::core::String name;
        // The device string: "hw:" card "," device "," subdevice.
        base::core::String id;
    };

    MidiApi() = default;
    MidiApi(MidiApi const&) = delete;
    MidiApi& operator=(MidiApi const&) = delete;
    virtual ~MidiApi() = default;

    virtual void lock() {}
    virtual void unlock() {}
    virtual bool hasPortsChanged() { return false; }
    virtual void refreshDeviceList() = 0;
    virtual int getNumInputPorts() = 0;
    virtual int getNumOutputPorts() = 0;
    // Copy the port's fields; false when the index is outside the list.
    virtual bool getInputPortInfo(int index, PortInfo* info) = 0;
    virtual bool getOutputPortInfo(int index, PortInfo* info) = 0;
    virtual MidiInput* createMidiInput(base::core::String const& name, int32_t port, MidiProvider* provider) = 0;
    virtual MidiOutput* createMidiOutput(base::core::String const& name, int32_t port, MidiProvider* provider) = 0;

    // The process-wide back-end for `api`: the ALSA one for 3, null for anything else.
    static MidiApi* getInstance(int32_t api);

    // In list order: the first port with a name keeps it, the n-th later one gets " #" n appended.
    static void makeUniqueNames(std::vector<PortInfo>& list);
};

// All on the ALSA back-end. The list functions run on the thread that refreshes (the writer loop).
void refreshDeviceList();
int getNumInputs();
int getNumOutputs();
// "ERROR" for an index outside the list.
base::core::String getInputName(int index);
base::core::String getOutputName(int index);
base::core::String getInputIdString(int index);
base::core::String getOutputIdString(int index);
// True when an ALSA port name, or the number of ports, differs from the last call's; remembers the
// current names either way.
bool hasMidiDevicesChanged();

} // namespace MidiSystem
