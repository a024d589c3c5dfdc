/*
 * Holds the out-of-line destructor of the 64-bit audio ports.
 */
#include "src/main/model-cpp/port/DoubleAudioPort.h"

namespace mvr::core {

DoubleAudioPort::~DoubleAudioPort() = default;

} // namespace mvr::core
