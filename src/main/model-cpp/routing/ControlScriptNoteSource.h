// The note input a controller script defines: its node converts the input's queued MIDI and runs it through the
// note latch and the arpeggiator to its LED. Object-manager thread only.
#pragma once

#include "model-gen/mavro_core/ControlScriptNoteSourceBase.h"

namespace mvr::core {

class ControlScriptNoteSource : public ControlScriptNoteSourceBase {
public:
    ControlScriptNoteSource() = default;
    ~ControlScriptNoteSource() override = default;

    EngineObjectNode* doCreateNode() override;
    // Stores a differing flag, then sends it (message 0) in every case.
    void doSetIncludeInAllInputs(bool include) override;
};

} // namespace mvr::core
