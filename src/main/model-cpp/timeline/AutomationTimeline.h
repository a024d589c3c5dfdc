// Automation of one parameter (its value atom) by one automation event timeline. Object-manager thread only.
#pragma once

#include "model-gen/mavro_core/AutomationTimelineBase.h"

namespace mvr::core {

class AutomationTimeline : public AutomationTimelineBase {
public:
    AutomationTimeline() = default;
    ~AutomationTimeline() override = default;

};

} // namespace mvr::core
