// The engine side of the MIDI clock slave: follows the clock that one MIDI input receives. The input's
// dispatcher stamps Timing Clock, Start, Continue, Stop and Song Position Pointer and keeps them in the
// port's clock-slave buffer; once per chunk this node turns them into a smoothed tempo per frame, a
// running state and a pending song position, which the transport node takes over. The transport node owns
// this node and runs it itself while MIDI clock is its sync source. The source's node belongs to the
// source, a document-wide MIDI source; this node only refers to it.
//
// Built on the object-manager thread; audio thread afterwards. Nothing here allocates or locks: the rings
// are read without a lock (this node is their only reader).
#pragma once

#include "src/main/model-cpp/component/ComponentNode.h"

#include <cstdint>

namespace MidiSystem {
class MidiClockSlaveBuffer;
} // namespace MidiSystem

namespace mvr::core {

class MidiClockSlaveComponent;

class alignas(64) MidiClockSlaveComponentNode : public ComponentNode {
public:
    static constexpr unsigned int MAX_CHUNK_FRAMES = 1024;
    static constexpr double INITIAL_TEMPO = 110.0;
    // The input port table has this many entries; a source outside it has no clock.
    static constexpr int32_t INPUT_PORT_COUNT = 128;
    enum TransportState : int32_t { STOPPED = 0, RUNNING = 2 };

    explicit MidiClockSlaveComponentNode(MidiClockSlaveComponent const* component);

    void onMessage(unsigned int message, engine::Arguments const* arguments) override;
    engine::ProcessableAndProcessFunc chooseProcessFunc(engine::ProcessableOptions* options) override;

    // The selected source exists, is open and has an input port of the table.
    bool canProcess() const;
    // The buffer the process function reads; null when the node has no process function.
    MidiSystem::MidiClockSlaveBuffer* getClockSlaveBuffer() const { return mClockSlaveBuffer; }
    // For tests: reads `buffer` instead of the port's (null: no process function).
    void setClockSlaveBuffer(MidiSystem::MidiClockSlaveBuffer* buffer) { mClockSlaveBuffer = buffer; }

    // Audio thread; the transport node calls it once per chunk.
    void processf(engine::Context const* context);

    void setOffsetInMillseconds(double milliseconds);

    // What the transport node takes after processf.
    double const* getTempos() const { return mTempos; }
    int32_t getTransportState() const { return mTransportState; }
    bool isPositionPending() const { return mPositionPending; }
    double getSongPosition() const { return mSongPosition; }
    void clearPositionPending() { mPositionPending = false; }

    EngineObjectNode* getSourceNode() const { return mSourceNode; }
    double getSmoothness() const { return mSmoothness; }
    double getOffsetInMilliseconds() const { return mOffsetInMilliseconds; }
    int32_t getOffsetFrames() const { return mOffsetFrames; }
    double getStage(int index) const { return mStages[index]; }
    double getTempoEstimate() const { return mTempoEstimate; }
    int32_t getTickCount() const { return mTickCount; }
    // Quarter notes of the output and of the target it chases.
    double getOutputPosition() const { return mOutputPosition; }
    double getTarget() const { return mTarget; }

    // The output's increment for one frame (quarter notes), from its step at the estimated tempo and its
    // distance d to the target.
    double outputIncrement(double step, double d, double frameDuration) const;

private:
    // Applies the stage reset of a Start or Continue stamped at `time` after a pause.
    void resumeAfterGap(int64_t time);

    double mTempos[MAX_CHUNK_FRAMES];
    EngineObjectNode* mSourceNode = nullptr;
    MidiSystem::MidiClockSlaveBuffer* mClockSlaveBuffer = nullptr;
    int32_t mTransportState = STOPPED;
    int32_t mOffsetFrames = 0;
    double mStages[4] = {INITIAL_TEMPO, INITIAL_TEMPO, INITIAL_TEMPO, INITIAL_TEMPO};
    double mTempoEstimate = INITIAL_TEMPO;
    bool mPositionPending = false;
    double mSongPosition = 0.0;
    double mFastFactor;
    double mSlowFactor;
    int32_t mTickCount = 0;
    int64_t mLastTickTime = 0;
    double mTickPosition = 0.0;
    double mTarget = 0.0;
    double mOutputPosition = 0.0;
    double mSmoothness = 0.5;
    double mOffsetInMilliseconds = 0.0;
};

} // namespace mvr::core
