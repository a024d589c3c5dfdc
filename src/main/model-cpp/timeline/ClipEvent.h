// A clip of the arrangement or of a launcher slot. Its launch settings reach its node (messages 4, 5, 6,
// 7 and 10); name and colour stay in the model. Object-manager thread only.
#pragma once

#include "model-gen/mavro_core/ClipEventBase.h"

namespace mvr::core {

class ClipEvent : public ClipEventBase {
public:
    ClipEvent() = default;
    ~ClipEvent() override = default;

    void doSetFollowAction(FollowAction* followAction) override;
    void doSetUseLoopStartAsQuantizationReference(bool useLoopStartAsQuantizationReference) override;
    void doSetFollowActionDelay(double followActionDelay) override;
    void doSetLaunchMode(LaunchMode* launchMode) override;
    void doSetLaunchQuantization(LaunchQuantization* launchQuantization) override;
    // The clip's node sends nothing back.
    void onMessage(unsigned int, engine::Arguments const*) override {}
};

} // namespace mvr::core
