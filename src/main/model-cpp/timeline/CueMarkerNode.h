// The node of a cue marker: its time, nothing more. Built on the object-manager thread; audio thread
// afterwards.
#pragma once

#include "src/main/model-cpp/timeline/EventNode.h"

namespace mvr::core {

class CueMarker;

class CueMarkerNode : public EventNode {
public:
    explicit CueMarkerNode(CueMarker const* marker);
};

} // namespace mvr::core
