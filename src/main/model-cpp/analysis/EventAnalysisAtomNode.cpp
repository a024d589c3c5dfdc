/*
 * Takes the stream for inport 0 and reconfigures, because connecting or disconnecting it decides
 * whether canRun() can hold.
 */
#include "src/main/model-cpp/analysis/EventAnalysisAtomNode.h"

#include "src/main/cpp/port/EventOutport.h"

namespace mvr::core {

void EventAnalysisAtomNode::connectInport(unsigned int index, engine::Outport const* outport) {
    if (index != 0)
        return;
    mInput = static_cast<engine::EventOutport const*>(outport);
    reconfigureAndNotifyParent();
}

} // namespace mvr::core
