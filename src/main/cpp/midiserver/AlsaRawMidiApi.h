// The ALSA raw MIDI back-end: the raw MIDI subdevices of every sound card, one list per direction,
// rebuilt by refreshDeviceList under the back-end's mutex, which the port objects also take while they
// look their names up and open (MIDI provider's sender thread).
//
// libasound is reached through an AlsaRawMidiLibrary (the system's unless a test sets another), which the
// port objects use too.
#pragma once

#include "base/core/Mutex.h"
#include "src/main/cpp/midiserver/AlsaRawMidiLibrary.h"
#include "src/main/cpp/midiserver/MidiApi.h"

#include <atomic>
#include <vector>

namespace MidiSystem {

class AlsaRawMidiApi : public MidiApi {
public:
    static AlsaRawMidiApi _instance;

    AlsaRawMidiApi() = default;

    void lock() override { mMutex.lock(); }
    void unlock() override { mMutex.unlock(); }
    void refreshDeviceList() override;
    int getNumInputPorts() override;
    int getNumOutputPorts() override;
    bool getInputPortInfo(int index, PortInfo* info) override;
    bool getOutputPortInfo(int index, PortInfo* info) override;
    MidiInput* createMidiInput(base::core::String const& name, int32_t port, MidiProvider* provider) override;
    MidiOutput* createMidiOutput(base::core::String const& name, int32_t port, MidiProvider* provider) override;

    // The listing steps: all cards (appending to the lists, without the mutex and without clearing them
    // first), one card, one device's subdevices in one direction.
    void listMidiDevices();
    void listMidiDevicesOnCard(int card);
    void listMidiSubDevicesOnCard(int card, int device, snd_ctl_t* control, bool isInput);

    // Index of the first port named `name`, or -1; the caller holds the mutex.
    int findInputPort(base::core::String const& name) const;
    int findOutputPort(base::core::String const& name) const;
    // The port's id; the caller holds the mutex and has found the port.
    base::core::String const& getInputId(int index) const { return mInputs[static_cast<size_t>(index)].id; }
    base::core::String const& getOutputId(int index) const { return mOutputs[static_cast<size_t>(index)].id; }

    AlsaRawMidiLibrary* getLibrary() const { return mLibrary.load(std::memory_order_acquire); }
    // Null restores the system's library. For tests; not while ports are open.
    void setLibrary(AlsaRawMidiLibrary* library);

private:
    base::core::Mutex mMutex;
    std::vector<PortInfo> mInputs;
    std::vector<PortInfo> mOutputs;
    std::atomic<AlsaRawMidiLibrary*> mLibrary{AlsaRawMidiLibrary::getSystemLibrary()};
};

} // namespace MidiSystem
