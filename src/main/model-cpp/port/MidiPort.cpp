/*
 * Holds the out-of-line destructor of the MIDI ports.
 */
#include "src/main/model-cpp/port/MidiPort.h"

namespace mvr::core {

MidiPort::~MidiPort() = default;

} // namespace mvr::core
