// The engine side of the MIDI clock slave. Following an incoming clock is not part of this engine yet: the
// node keeps what the model gives it (the selected source's node, the offset and the smoothness) so that
// the follower can be built on it unchanged. The source's node belongs to the source, a document-wide
// MIDI source; this node only refers to it. The smoothness starts at 0.5 whatever the model holds.
// Built on the object-manager thread; audio thread afterwards.
#pragma once

#include "src/main/model-cpp/component/ComponentNode.h"

namespace mvr::core {

class MidiClockSlaveComponent;

class alignas(64) MidiClockSlaveComponentNode : public ComponentNode {
public:
    static constexpr double INITIAL_SMOOTHNESS = 0.5;

    explicit MidiClockSlaveComponentNode(MidiClockSlaveComponent const* component);

    void onMessage(unsigned int message, engine::Arguments const* arguments) override;

    EngineObjectNode* getSourceNode() const { return mSourceNode; }
    double getOffsetInMilliseconds() const { return mOffsetInMilliseconds; }
    double getSmoothness() const { return mSmoothness; }

private:
    EngineObjectNode* mSourceNode = nullptr;
    double mOffsetInMilliseconds = 0.0;
    double mSmoothness = INITIAL_SMOOTHNESS;
};

} // namespace mvr::core
