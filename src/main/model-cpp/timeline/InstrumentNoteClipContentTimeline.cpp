/*
 * Creates the engine-side node for note clip content played by an instrument, passing it the
 * timeline.
 */
#include "src/main/model-cpp/timeline/InstrumentNoteClipContentTimeline.h"

#include "src/main/model-cpp/timeline/InstrumentNoteClipContentTimelineNode.h"

namespace mvr::core {

EngineObjectNode* InstrumentNoteClipContentTimeline::doCreateNode() {
    return new InstrumentNoteClipContentTimelineNode(this);
}

} // namespace mvr::core
