/*
 * Holds the out-of-line destructor of the decimal value ports.
 */
#include "src/main/model-cpp/port/DecimalPort.h"

namespace mvr::core {

DecimalPort::~DecimalPort() = default;

} // namespace mvr::core
