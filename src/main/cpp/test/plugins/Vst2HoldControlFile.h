// The holding VST 2 test plug-in's control block (Vst2HoldControl.h) in a file of the test's own, which the
// plug-in finds through QUENDA_VST2_HOLD_CONTROL.
#pragma once

#include "src/main/cpp/test/plugins/SharedControlFile.h"
#include "src/main/cpp/test/plugins/Vst2HoldControl.h"

class Vst2HoldControlFile : public SharedControlFile<Vst2HoldControl> {
public:
    Vst2HoldControlFile() : SharedControlFile("QUENDA_VST2_HOLD_CONTROL", "quenda-hold-") {}
};
