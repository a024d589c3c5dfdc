/*
 * Holds the out-of-line destructor shared by the observer kinds.
 */
#include "src/main/model-cpp/port/PortObserver.h"

namespace mvr::core {

PortObserver::~PortObserver() = default;

} // namespace mvr::core
