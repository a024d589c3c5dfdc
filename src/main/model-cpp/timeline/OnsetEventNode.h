// The node of a detected onset: its time only (the intensity stays in the model). Built on the
// object-manager thread; audio thread afterwards.
#pragma once

#include "src/main/model-cpp/timeline/EventNode.h"

namespace mvr::core {

class OnsetEvent;

class OnsetEventNode : public EventNode {
public:
    explicit OnsetEventNode(OnsetEvent const* event);
};

} // namespace mvr::core
