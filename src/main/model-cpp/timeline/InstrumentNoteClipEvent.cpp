/*
 * Creates the engine-side node of an instrument clip, passing the clip to its constructor.
 */
#include "src/main/model-cpp/timeline/InstrumentNoteClipEvent.h"

#include "src/main/model-cpp/timeline/InstrumentNoteClipEventNode.h"

namespace mvr::core {

EngineObjectNode* InstrumentNoteClipEvent::doCreateNode() {
    return new InstrumentNoteClipEventNode(this);
}

} // namespace mvr::core
