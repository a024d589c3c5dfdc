/*
 * Builds the input and output port lists by walking cards, then the devices of each card, then the
 * subdevices of each device once per direction. A refresh replaces both lists under mMutex, and
 * the count and info getters take the same mutex, so they see a finished list. A port object later
 * turns its name into an index with the find methods and that index into the id it opens, holding
 * the lock throughout because a refresh can renumber the ports.
 */
#include "src/main/cpp/midiserver/AlsaRawMidiApi.h"

#include "base/core/ProcessStart.h"
#include "src/main/cpp/midiserver/AlsaRawMidiInput.h"
#include "src/main/cpp/midiserver/AlsaRawMidiOutput.h"

#include <string>

using base::core::String;

namespace MidiSystem {

AlsaRawMidiApi AlsaRawMidiApi::_instance QUENDA_AT_PROCESS_START(11);

namespace {

// The name of an unnamed subdevice: the device name, for devices after the first their number from 1,
// and for devices of several subdevices the subdevice's number from 1.
std::string subdeviceDisplayName(std::string const& deviceName, int device, int subdevice, int count) {
    // For a device named "Synth", device 1 and subdevice 2 of 4 give "Synth 2/3"; device 0 with a
    // single subdevice stays "Synth".
    std::string name = deviceName;
    if (device > 0)
        name += " " + std::to_string(device + 1);
    if (count > 1)
        name += "/" + std::to_string(subdevice + 1);
    return name;
}

} // namespace

void AlsaRawMidiApi::refreshDeviceList() {
    base::core::LockGuard guard(mMutex);
    mInputs.clear();
    mOutputs.clear();
    listMidiDevices();
    // The find methods return the first port with a matching name, so a later port with the same
    // name could not be reached. Inputs and outputs are searched separately and need unique names
    // only within their own list.
    makeUniqueNames(mInputs);
    makeUniqueNames(mOutputs);
}

void AlsaRawMidiApi::listMidiDevices() {
    AlsaRawMidiLibrary* library = getLibrary();
    // Starting from -1 asks for the first card; the library sets -1 again after the last one,
    // which ends the loop, as does an error.
    int card = -1;
    while (library->cardNext(&card) >= 0 && card >= 0)
        listMidiDevicesOnCard(card);
}

void AlsaRawMidiApi::listMidiDevicesOnCard(int card) {
    AlsaRawMidiLibrary* library = getLibrary();
    snd_ctl_t* control = nullptr;
    std::string name = "hw:" + std::to_string(card);
    // A card whose control interface does not open adds no ports, and the listing goes on with the
    // next card.
    if (library->ctlOpen(&control, name.c_str()) < 0)
        return;
    // Devices are walked like cards, from -1 until -1 comes back.
    int device = -1;
    while (library->ctlRawmidiNextDevice(control, &device) >= 0 && device >= 0) {
        listMidiSubDevicesOnCard(card, device, control, true);
        listMidiSubDevicesOnCard(card, device, control, false);
    }
    library->ctlClose(control);
}

void AlsaRawMidiApi::listMidiSubDevicesOnCard(int card, int device, snd_ctl_t* control, bool isInput) {
    AlsaRawMidiLibrary* library = getLibrary();
    AlsaRawMidiLibrary::RawMidiInfo info;
    // Subdevice 0 is asked first only for the device's name and subdevice count. The result is not
    // checked: a count of 0, as for a direction the device lacks, skips the loop and adds no port.
    library->ctlRawmidiInfo(control, device, 0, isInput, &info);
    int const count = info.subdeviceCount;
    std::string const deviceName = info.name;
    std::vector<PortInfo>& list = isInput ? mInputs : mOutputs;
    for (int subdevice = 0; subdevice < count; ++subdevice) {
        AlsaRawMidiLibrary::RawMidiInfo subInfo;
        library->ctlRawmidiInfo(control, device, subdevice, isInput, &subInfo);
        std::string name = subInfo.subdeviceName;
        if (name.empty())
            name = subdeviceDisplayName(deviceName, device, subdevice, count);
        PortInfo port;
        port.api = ALSA_RAW_MIDI;
        port.isInput = isInput;
        // Taken before the push, so it equals the port's position in its own list, counted across
        // all cards.
        port.index = static_cast<int32_t>(list.size());
        port.name = String(name);
        // This string is what rawmidiOpen receives later: card 1, device 0, subdevice 2 give
        // "hw:1,0,2".
        port.id = String("hw:" + std::to_string(card) + "," + std::to_string(device) + "," + std::to_string(subdevice));
        list.push_back(port);
    }
}

int AlsaRawMidiApi::getNumInputPorts() {
    base::core::LockGuard guard(mMutex);
    return static_cast<int>(mInputs.size());
}

int AlsaRawMidiApi::getNumOutputPorts() {
    base::core::LockGuard guard(mMutex);
    return static_cast<int>(mOutputs.size());
}

bool AlsaRawMidiApi::getInputPortInfo(int index, PortInfo* info) {
    base::core::LockGuard guard(mMutex);
    if (index < 0 || index >= static_cast<int>(mInputs.size()))
        return false;
    *info = mInputs[static_cast<size_t>(index)];
    return true;
}

bool AlsaRawMidiApi::getOutputPortInfo(int index, PortInfo* info) {
    base::core::LockGuard guard(mMutex);
    if (index < 0 || index >= static_cast<int>(mOutputs.size()))
        return false;
    *info = mOutputs[static_cast<size_t>(index)];
    return true;
}

int AlsaRawMidiApi::findInputPort(String const& name) const {
    for (size_t i = 0; i < mInputs.size(); ++i)
        if (mInputs[i].name == name)
            return static_cast<int>(i);
    return -1;
}

int AlsaRawMidiApi::findOutputPort(String const& name) const {
    for (size_t i = 0; i < mOutputs.size(); ++i)
        if (mOutputs[i].name == name)
            return static_cast<int>(i);
    return -1;
}

MidiInput* AlsaRawMidiApi::createMidiInput(String const& name, int32_t port, MidiProvider* provider) {
    return new AlsaRawMidiInput(name, provider, port);
}

// The port number is not passed on; unlike an input, an output is built from its name and provider
// alone.
MidiOutput* AlsaRawMidiApi::createMidiOutput(String const& name, int32_t, MidiProvider* provider) {
    return new AlsaRawMidiOutput(name, provider);
}

void AlsaRawMidiApi::setLibrary(AlsaRawMidiLibrary* library) {
    // The release store pairs with the acquire load in getLibrary, so a thread that sees the new
    // pointer also sees the object behind it fully set up.
    mLibrary.store(library ? library : AlsaRawMidiLibrary::getSystemLibrary(), std::memory_order_release);
}

} // namespace MidiSystem
