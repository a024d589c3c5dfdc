// Process-wide values of the engine program, written by the start-up on the main thread before any other
// thread of the program exists and read afterwards without locks.
#pragma once

#include "base/core/String.h"

#include <cstdint>

namespace pindra::core {
class EventDrivenThread;
}

namespace mvr::core {

// Host of the application's server: always the empty text, the local host.
extern base::core::String engineServerName;
// Port of the application's server (after the one retry, the port that answered).
extern int32_t engineServerPort;

// The process's single "Object Manager" event thread; null before it exists and after it has quit.
pindra::core::EventDrivenThread* getObjectManagerThread() noexcept;
void setObjectManagerThread(pindra::core::EventDrivenThread* thread) noexcept;

// True on the thread that runs the "Object Manager" event thread; false without one.
bool isEventThread();

} // namespace mvr::core
