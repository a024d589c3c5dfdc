/*
 * Holds the out-of-line destructor; the engine port type is answered in the header.
 */
#include "src/main/model-cpp/port/TriggerPort.h"

namespace mvr::core {

TriggerPort::~TriggerPort() = default;

} // namespace mvr::core
