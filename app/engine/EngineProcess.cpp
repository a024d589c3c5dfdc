/*
 * Holds process-wide state: the server's name and port, and the object manager thread's pointer,
 * kept atomic so that threads may read it while another sets it.
 */
#include "app/engine/EngineProcess.h"

#include "base/core/ProcessStart.h"
#include "pindra/core/EventDrivenThread.h"

#include <atomic>

namespace mvr::core {

base::core::String engineServerName QUENDA_AT_PROCESS_START_AFTER(24, 7);
int32_t engineServerPort = 0;

namespace {
std::atomic<pindra::core::EventDrivenThread*> objectManagerThread{nullptr};
}

pindra::core::EventDrivenThread* getObjectManagerThread() noexcept {
    return objectManagerThread.load(std::memory_order_acquire);
}

void setObjectManagerThread(pindra::core::EventDrivenThread* thread) noexcept {
    // Pairs with the acquire load: whoever sees the pointer also sees the writes made before it
    // was stored.
    objectManagerThread.store(thread, std::memory_order_release);
}

bool isEventThread() {
    pindra::core::EventDrivenThread* thread = getObjectManagerThread();
    // Until a thread has been set, the answer is false on every thread.
    return thread != nullptr && thread->isThisThreadActive();
}

} // namespace mvr::core
