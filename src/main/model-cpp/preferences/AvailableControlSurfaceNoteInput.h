// A control surface's note input as the application describes it; the engine only registers the class.
#pragma once

#include "model-gen/mavro_preferences/AvailableControlSurfaceNoteInputBase.h"

namespace mvr::preferences {

class AvailableControlSurfaceNoteInput : public AvailableControlSurfaceNoteInputBase {
public:
    AvailableControlSurfaceNoteInput() = default;
    ~AvailableControlSurfaceNoteInput() override = default;
};

} // namespace mvr::preferences
