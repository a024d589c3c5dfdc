/*
 * Holds the out-of-line destructor of the note trigger ports.
 */
#include "src/main/model-cpp/port/NoteTriggerPort.h"

namespace mvr::core {

NoteTriggerPort::~NoteTriggerPort() = default;

} // namespace mvr::core
