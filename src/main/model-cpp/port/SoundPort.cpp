/*
 * Holds the out-of-line destructor; the port's behaviour is inline in the header.
 */
#include "src/main/model-cpp/port/SoundPort.h"

namespace mvr::core {

SoundPort::~SoundPort() = default;

} // namespace mvr::core
