/*
 * Passes the instrument clip on to the note clip node, which reads its fade events.
 */
#include "src/main/model-cpp/timeline/InstrumentNoteClipEventNode.h"

#include "src/main/model-cpp/timeline/InstrumentNoteClipEvent.h"

namespace mvr::core {

InstrumentNoteClipEventNode::InstrumentNoteClipEventNode(InstrumentNoteClipEvent const* clip)
    : NoteClipEventNode(clip) {}

} // namespace mvr::core
