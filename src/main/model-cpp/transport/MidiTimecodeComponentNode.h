// The engine side of the MIDI timecode component: sends MIDI Time Code for the transport's time, quarter
// frames while it plays and a full-frame SysEx message whenever the position leaves the frame the
// quarter frames expect (a start away from zero, a jump, a relocation while stopped). The messages go
// into the node's own outport, which the component's "source_to_pull" hands to the MIDI destinations
// that pull it; that source's node is built in place as a part of this node.
//
// Built on the object-manager thread; audio thread afterwards. The outport has room for a quarter frame
// and a full frame at every frame of a chunk, so it never grows.
#pragma once

#include "src/main/cpp/port/EventOutport.h"
#include "src/main/model-cpp/component/ComponentNode.h"
#include "src/main/model-cpp/routing/NoteRoutingNodes.h"

#include <cstdint>
#include <optional>

namespace mvr::core {

class MidiTimecodeComponent;

class alignas(64) MidiTimecodeComponentNode : public ComponentNode {
public:
    static constexpr unsigned int MAX_CHUNK_FRAMES = 1024;
    // The rate code of 29.97 frames per second, which receivers read as drop-frame timecode.
    static constexpr int32_t DROP_FRAME_RATE_CODE = 2;

    // The time fields of one frame.
    struct Fields {
        int32_t hours;
        int32_t minutes;
        int32_t seconds;
        int32_t frames;
    };

    explicit MidiTimecodeComponentNode(MidiTimecodeComponent const* component);
    ~MidiTimecodeComponentNode() override;

    void onMessage(unsigned int message, engine::Arguments const* arguments) override;
    engine::ProcessableAndProcessFunc chooseProcessFunc(engine::ProcessableOptions* options) override;
    // Audio thread.
    void processf(engine::Context const* context);
    void reset();
    // Appends the full frame for frame `frame` at `seconds` at frameIndex and restarts the quarter frames.
    void computeSysex(double seconds, int frame, int frameIndex);
    // The fields of frame `frame` (counted at the node's rate) at `seconds`: at 29.97 frames per second
    // the frame count as 30-frame drop-frame timecode, else the whole hours, minutes and seconds of the
    // time with the frame within its second.
    Fields fieldsOf(double seconds, int frame) const;

    double getFramesPerSecond() const { return mFramesPerSecond; }
    int getWholeFramesPerSecond() const { return mFramesPerSecondInt; }
    int getRateNumber() const { return mRateCode; }
    SelectableNoteSourceNode* getSourceNode() { return mSourceNode ? &*mSourceNode : nullptr; }
    engine::EventOutport* getOutport() { return &mOutport; }

private:
    void sendQuarterFrame(int frameIndex);

    std::optional<SelectableNoteSourceNode> mSourceNode;
    engine::EventOutport mOutport;
    double mFramesPerSecond = 24.0;
    int32_t mFramesPerSecondInt = 24;
    int32_t mRateCode = 0;
    int32_t mLastFrame = -1;
    int32_t mLastQuarterFrame = -1;
    int32_t mPiece = 0;
    uint8_t mHours = 0;
    uint8_t mMinutes = 0;
    uint8_t mSeconds = 0;
    uint8_t mFrames = 0;
    bool mRunning = false;
};

} // namespace mvr::core
