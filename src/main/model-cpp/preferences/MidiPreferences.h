// The MIDI preferences publish the controller take-over mode as one process-wide value that the
// hardware-control mapping nodes read on the audio thread.
#pragma once

#include "model-gen/mavro_preferences/MidiPreferencesBase.h"

#include <cstdint>

namespace mvr::preferences {

class MidiPreferences : public MidiPreferencesBase {
public:
    MidiPreferences() = default;
    ~MidiPreferences() override = default;

    void afterRead(pindra::core::ReadOptions* options) override;
    void doSetControllerTakeOverMode(ControllerTakeOverMode* controllerTakeOverMode) override;

    // The id of the take-over mode in force: 0 immediate, 1 catch, 3 value scaling. Any thread.
    static int32_t getCurrentControllerTakeOverMode() noexcept;

private:
    void publishControllerTakeOverMode() const noexcept;
};

} // namespace mvr::preferences
