/*
 * Holds the out-of-line destructor of the indexed value ports.
 */
#include "src/main/model-cpp/port/IndexedPort.h"

namespace mvr::core {

IndexedPort::~IndexedPort() = default;

} // namespace mvr::core
