// Every timeline: time-ordered content whose node the sequencers read. Object-manager thread only.
#pragma once

#include "model-gen/mavro_core/TimelineBase.h"

namespace mvr::core {

class Timeline : public TimelineBase {
public:
    Timeline() = default;
    ~Timeline() override = default;

};

} // namespace mvr::core
