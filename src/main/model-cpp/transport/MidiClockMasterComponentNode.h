// The engine side of the MIDI clock master. The MIDI clock itself is not part of this engine yet: the
// node keeps what the model gives it (offset, song position pointer and start/stop switches) and the node
// of the note source it sends through, which it owns, so that the clock can be built on it unchanged.
// Built on the object-manager thread; audio thread afterwards.
#pragma once

#include "src/main/model-cpp/component/ComponentNode.h"

namespace mvr::core {

class MidiClockMasterComponent;

class alignas(64) MidiClockMasterComponentNode : public ComponentNode {
public:
    explicit MidiClockMasterComponentNode(MidiClockMasterComponent const* component);
    ~MidiClockMasterComponentNode() override;

    void onMessage(unsigned int message, engine::Arguments const* arguments) override;

    double getOffsetInMilliseconds() const { return mOffsetInMilliseconds; }
    bool isSongPositionPointerEnabled() const { return mSongPositionPointer; }
    bool isStartStopEnabled() const { return mStartStop; }
    // The node of the component's "source_to_pull"; null when it has none.
    EngineObjectNode* getSourceNode() const { return mSourceNode; }

private:
    double mOffsetInMilliseconds = 0.0;
    bool mSongPositionPointer = false;
    bool mStartStop = true;
    EngineObjectNode* mSourceNode = nullptr;
};

} // namespace mvr::core
