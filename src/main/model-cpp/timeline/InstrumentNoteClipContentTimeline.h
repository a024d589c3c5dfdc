// A note clip's content played by an instrument. Object-manager thread only.
#pragma once

#include "model-gen/mavro_core/InstrumentNoteClipContentTimelineBase.h"

namespace mvr::core {

class InstrumentNoteClipContentTimeline : public InstrumentNoteClipContentTimelineBase {
public:
    InstrumentNoteClipContentTimeline() = default;
    ~InstrumentNoteClipContentTimeline() override = default;

    EngineObjectNode* doCreateNode() override;
};

} // namespace mvr::core
