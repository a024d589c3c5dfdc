/*
 * Holds the out-of-line destructor of the note ports.
 */
#include "src/main/model-cpp/port/NotePort.h"

namespace mvr::core {

NotePort::~NotePort() = default;

} // namespace mvr::core
