#include "src/main/cpp/midiserver/MidiApi.h"

#include "base/core/ProcessStart.h"
#include "src/main/cpp/midiserver/AlsaRawMidiApi.h"

#include <string>
#include <unordered_map>

using base::core::String;

namespace MidiSystem {

namespace {

// The ALSA port names that the last hasMidiDevicesChanged() saw; writer loop only.
std::vector<String> LAST_MIDI_INPUT_DEVICES QUENDA_AT_PROCESS_START(14);
std::vector<String> LAST_MIDI_OUTPUT_DEVICES QUENDA_AT_PROCESS_START(14);

String const& errorText() {
    static String const text("ERROR");
    return text;
}

// Compares the current names with `last` and overwrites `last` with them.
bool namesChanged(std::vector<String>& last, int count, String (*nameOf)(int)) {
    bool changed = static_cast<int>(last.size()) != count;
    last.resize(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        String name = nameOf(i);
        if (!(last[static_cast<size_t>(i)] == name)) {
            changed = true;
            last[static_cast<size_t>(i)] = name;
        }
    }
    return changed;
}

// A field of a listed ALSA port, "ERROR" for an index outside its list.
String portField(bool isInput, int index, String MidiApi::PortInfo::*field) {
    MidiApi::PortInfo info;
    MidiApi& api = AlsaRawMidiApi::_instance;
    bool listed = isInput ? api.getInputPortInfo(index, &info) : api.getOutputPortInfo(index, &info);
    return listed ? info.*field : errorText();
}

} // namespace

MidiApi* MidiApi::getInstance(int32_t api) {
    return api == ALSA_RAW_MIDI ? &AlsaRawMidiApi::_instance : nullptr;
}

void MidiApi::makeUniqueNames(std::vector<PortInfo>& list) {
    std::unordered_map<std::string, int> counts;
    for (PortInfo& port : list) {
        int& count = counts[port.name.getStdString()];
        if (++count > 1)
            port.name = String(port.name.getStdString() + " #" + std::to_string(count));
    }
}

void refreshDeviceList() {
    AlsaRawMidiApi::_instance.refreshDeviceList();
}

int getNumInputs() {
    return AlsaRawMidiApi::_instance.getNumInputPorts();
}

int getNumOutputs() {
    return AlsaRawMidiApi::_instance.getNumOutputPorts();
}

String getInputName(int index) {
    return portField(true, index, &MidiApi::PortInfo::name);
}

String getOutputName(int index) {
    return portField(false, index, &MidiApi::PortInfo::name);
}

String getInputIdString(int index) {
    return portField(true, index, &MidiApi::PortInfo::id);
}

String getOutputIdString(int index) {
    return portField(false, index, &MidiApi::PortInfo::id);
}

bool hasMidiDevicesChanged() {
    // Both memories are brought up to date whatever the first comparison found.
    bool inputsChanged = namesChanged(LAST_MIDI_INPUT_DEVICES, getNumInputs(), &getInputName);
    bool outputsChanged = namesChanged(LAST_MIDI_OUTPUT_DEVICES, getNumOutputs(), &getOutputName);
    return inputsChanged || outputsChanged;
}

} // namespace MidiSystem
