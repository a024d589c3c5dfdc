// An instrument (note) clip. Object-manager thread only.
#pragma once

#include "model-gen/mavro_core/InstrumentNoteClipEventBase.h"

namespace mvr::core {

class InstrumentNoteClipEvent : public InstrumentNoteClipEventBase {
public:
    InstrumentNoteClipEvent() = default;
    ~InstrumentNoteClipEvent() override = default;

    EngineObjectNode* doCreateNode() override;
};

} // namespace mvr::core
