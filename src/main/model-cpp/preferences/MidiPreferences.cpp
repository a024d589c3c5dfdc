#include "src/main/model-cpp/preferences/MidiPreferences.h"

#include <atomic>

namespace mvr::preferences {

namespace {

// Written on the object-manager thread, read on the audio thread at every control movement. It is
// never reset: when the preferences go away the last mode stays in force.
std::atomic<int32_t> currentControllerTakeOverMode{1};
static_assert(std::atomic<int32_t>::is_always_lock_free);

} // namespace

void MidiPreferences::afterRead(pindra::core::ReadOptions* options) {
    MidiPreferencesBase::afterRead(options);
    publishControllerTakeOverMode();
}

void MidiPreferences::doSetControllerTakeOverMode(ControllerTakeOverMode* controllerTakeOverMode) {
    MidiPreferencesBase::doSetControllerTakeOverMode(controllerTakeOverMode);
    publishControllerTakeOverMode();
}

int32_t MidiPreferences::getCurrentControllerTakeOverMode() noexcept {
    return currentControllerTakeOverMode.load(std::memory_order_relaxed);
}

void MidiPreferences::publishControllerTakeOverMode() const noexcept {
    if (ControllerTakeOverMode* mode = getControllerTakeOverMode())
        currentControllerTakeOverMode.store(mode->getId(), std::memory_order_relaxed);
}

} // namespace mvr::preferences
