/*
 * Packs a simulated message with the status in the low byte, so 0x90, 60, 100 becomes 0x643C90,
 * and finds ALSA input ports by name through the shared API instance.
 */
#include "src/main/cpp/midiserver/MidiInput.h"

#include "base/core/Time.h"
#include "src/main/cpp/midiserver/AlsaRawMidiApi.h"

namespace MidiSystem {

void MidiInput::simulateMidiInput(int32_t status, int32_t data1, int32_t data2) {
    int32_t message = (status & 0xFF) | (data1 & 0xFF) << 8 | (data2 & 0xFF) << 16;
    mDispatcher.onShortMessage(message, base::core::getHighResolutionClockTimeNanos(true));
}

int MidiInput::getIndexForMidiInDevice(base::core::String const& name) {
    return AlsaRawMidiApi::_instance.findInputPort(name);
}

} // namespace MidiSystem
