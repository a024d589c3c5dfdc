// The node of a note clip's content played by an instrument.
#pragma once

#include "src/main/model-cpp/timeline/NoteClipContentTimelineNode.h"

namespace mvr::core {

class InstrumentNoteClipContentTimelineNode : public NoteClipContentTimelineNode {
public:
    using NoteClipContentTimelineNode::NoteClipContentTimelineNode;
};

} // namespace mvr::core
