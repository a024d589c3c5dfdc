// The engine side of the MIDI timecode component. Sending timecode is not part of this engine yet: the
// node keeps the rate the model gives it and the node of the note source it sends through, which it owns,
// so that the sender can be built on it unchanged. Built on the object-manager thread; audio thread
// afterwards.
#pragma once

#include "src/main/model-cpp/component/ComponentNode.h"

namespace mvr::core {

class MidiTimecodeComponent;

class alignas(64) MidiTimecodeComponentNode : public ComponentNode {
public:
    explicit MidiTimecodeComponentNode(MidiTimecodeComponent const* component);
    ~MidiTimecodeComponentNode() override;

    void onMessage(unsigned int message, engine::Arguments const* arguments) override;

    double getFramesPerSecond() const { return mFramesPerSecond; }
    int getWholeFramesPerSecond() const { return mWholeFramesPerSecond; }
    int getRateNumber() const { return mRateNumber; }
    EngineObjectNode* getSourceNode() const { return mSourceNode; }

private:
    double mFramesPerSecond = 24.0;
    int mWholeFramesPerSecond = 24;
    int mRateNumber = 0;
    EngineObjectNode* mSourceNode = nullptr;
};

} // namespace mvr::core
