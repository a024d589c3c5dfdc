/*
 * Looks up an output port's index by name through the shared ALSA back-end.
 */
#include "src/main/cpp/midiserver/MidiOutput.h"

#include "src/main/cpp/midiserver/AlsaRawMidiApi.h"

namespace MidiSystem {

int MidiOutput::getIndexForMidiDevice(base::core::String const& name) {
    return AlsaRawMidiApi::_instance.findOutputPort(name);
}

} // namespace MidiSystem
