/*
 * Takes the note stream for inport 0 and triggers a new choice of process function.
 */
#include "src/main/model-cpp/atoms/NoteAnalysisAtomNode.h"

#include "src/main/cpp/port/EventOutport.h"

namespace mvr::core {

void NoteAnalysisAtomNode::connectInport(unsigned int index, engine::Outport const* outport) {
    if (index != 0)
        return;
    // Set before the reconfiguration, because canRun() tests it.
    mInput = static_cast<engine::EventOutport const*>(outport);
    reconfigureAndNotifyParent();
}

} // namespace mvr::core
