// What the clock master and timecode nodes share: the node of their "source_to_pull", built in place as a
// part of the sending node (so the source object never refers to it) and handed the sender's outport,
// and the time of a frame in their wrapped MIDI events. Object-manager thread for the first; any for
// the second.
#pragma once

#include "model-gen/mavro_core/SelectableNoteSourceBase.h"
#include "src/main/cpp/core/TimeTypes.h"
#include "src/main/cpp/port/EventOutport.h"
#include "src/main/model-cpp/routing/NoteRoutingNodes.h"

#include <cstdint>
#include <optional>

namespace mvr::core {

// Builds `node` for `source` (nothing when there is none), reading `outport`.
inline void buildPulledSourceNode(std::optional<SelectableNoteSourceNode>& node, SelectableNoteSourceBase* source,
                                  engine::EventOutport* outport) {
    if (source == nullptr)
        return;
    node.emplace(source, static_cast<int8_t>(source->getMidiChannel() & 15),
                 source->getAbsoluteDelayForRecordingCompensation());
    node->setNotePortToUse(outport);
    node->configureProcessFunc();
}

inline engine::time_fx1616 frameTime(int frame) {
    return engine::time_fx1616(frame) << 8;
}

} // namespace mvr::core
