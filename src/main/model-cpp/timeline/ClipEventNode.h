// The node of a clip: start, effective start and length, the node of its content timeline (which it
// owns) and the launch settings that the clip launcher reads. Built on the object-manager thread; audio
// thread afterwards.
#pragma once

#include "src/main/model-cpp/timeline/EventNode.h"

#include <cstdint>

namespace pindra::core {
class EnumValue;
}

namespace mvr::core {

class ClipContentTimelineNode;
class ClipEvent;

class ClipEventNode : public EventNode {
public:
    static constexpr unsigned int SET_FOLLOW_ACTION = 4;
    static constexpr unsigned int SET_FOLLOW_ACTION_DELAY = 5;
    static constexpr unsigned int SET_LAUNCH_QUANTIZATION = 6;
    static constexpr unsigned int SET_LOOP_START_REFERENCE = 7;
    static constexpr unsigned int SET_LAUNCH_MODE = 10;

    explicit ClipEventNode(ClipEvent const* clip);
    ~ClipEventNode() override;

    void onMessage(unsigned int message, engine::Arguments const* arguments) override;

    ClipContentTimelineNode* getClipContentTimeline() const { return mContentTimeline; }
    // A content timeline node that stays its giver's (the one built from the clip's own timeline is
    // this node's and goes with it).
    void setClipContentTimeline(ClipContentTimelineNode* content);
    int32_t getFollowAction() const { return mFollowAction; }
    // In beats.
    double getFollowActionDelay() const { return mFollowActionDelay; }
    int32_t getLaunchQuantization() const { return mLaunchQuantization; }
    bool useLoopStartAsQuantizationReference() const { return mUseLoopStartAsQuantizationReference; }
    int32_t getLaunchMode() const { return mLaunchMode; }

    // What an enumeration setting travels as: its value id (0 for none).
    static int32_t idOf(pindra::core::EnumValue const* value);

private:
    ClipContentTimelineNode* mContentTimeline = nullptr;
    bool mOwnsContentTimeline = false;
    int32_t mFollowAction = 0;
    double mFollowActionDelay = 0;
    int32_t mLaunchQuantization = 0;
    bool mUseLoopStartAsQuantizationReference = false;
    int32_t mLaunchMode = 0;
};

} // namespace mvr::core
