/*
 * Holds the out-of-line destructor of the biquad value ports.
 */
#include "src/main/model-cpp/port/BiquadPort.h"

namespace mvr::core {

BiquadPort::~BiquadPort() = default;

} // namespace mvr::core
