// The node of an oscilloscope: signals A and B (inports 0 and 1) reduced to {min, max} points, 675 a
// capture, that trigger on a level crossing of A or B, on notes, or run free, handed to the application
// through the state byte of its 10,820-byte record (the engine writes a capture only at state 0 and sets
// 2; the reader sets 0 again). The flag and the two values (bytes 1, 8, 12) are written at every attempt.
// Frozen, or without both signals or the application's switch, it has no process function and keeps
// the last capture. Built on the object-manager thread; audio thread afterwards.
#pragma once

#include "src/main/model-cpp/analysis/ReadoutInputs.h"
#include "src/main/model-cpp/analysis/SharedMemoryAnalysisAtomNode.h"

#include <cstdint>

namespace engine {
class Context;
class Outport;
} // namespace engine

namespace mvr::core {

class OscilloscopeAtom;

class alignas(64) OscilloscopeNode final : public SharedMemoryAnalysisAtomNode {
public:
    static constexpr unsigned int INPORTS = 11;
    static constexpr int POINTS = 675;
    static constexpr uint64_t RECORD_BYTES = 20 + 2 * POINTS * 8;
    // Model to node: 3 frozen (bool).
    static constexpr unsigned int SET_FROZEN = 3;
    enum Inport : unsigned int {
        SIGNAL_A = 0,
        SIGNAL_B = 1,
        FREQUENCY = 2,
        VALUE_A = 3,
        VALUE_B = 4,
        TRIGGER_MODE = 5,
        TRIGGER_LEVEL = 6,
        HOLD_OFF = 7,
        TRIGGER_SLOPE = 8,
        FLAG = 9,
        NOTES = 10
    };
    enum State : int { ARMED = 0, CAPTURING = 1, COMPLETE = 2, HOLD_OFF_STATE = 3 };
    enum Mode : int { TRIGGER_A = 0, TRIGGER_B = 1, FREE_RUNNING = 2, NOTE_SYNC = 3 };

    explicit OscilloscopeNode(OscilloscopeAtom const* atom);

    unsigned int getNumInPorts() const override { return INPORTS; }
    engine::PortType getInPortType(unsigned int index) const override;
    void connectInport(unsigned int index, engine::Outport const* outport) override;
    void onMessage(unsigned int message, engine::Arguments const* arguments) override;
    engine::ProcessableAndProcessFunc chooseProcessFunc(engine::ProcessableOptions* options) override;
    void reset();
    void clearBuffers() override { reset(); }
    void startProcessing() override;

    bool isFrozen() const { return mFrozen; }
    int getState() const { return mState; }
    int32_t getStep() const { return mStep; }
    void setFreq(float hz, double sampleRate);
    void setHoldOff(float seconds, double sampleRate);

    // Audio thread.
    void processf(engine::Context const* context);

private:
    struct Point {
        float min;
        float max;
    };

    void readInputs(engine::Context const* context);
    bool checkTrigger(bool noteAtFrame) const;
    // False when the reader has not taken the last capture.
    bool sendToShm();

    engine::Outport const* mInputs[INPORTS] = {};
    Point mRing[2][POINTS] = {};
    int mWriteIndex = 0;
    readout::Extremes mPoint[2];
    bool mStartNewPoint = true;
    int64_t mPosition = 0;
    int64_t mNextPoint = 256;
    int32_t mStep = 256;
    float mFrequency = 440.0f;
    int64_t mSampleCounter = 0;
    double mSyncPeriod = 1000.0;
    int64_t mSyncStart = 0;
    int mState = ARMED;
    int mToCapture = 0;
    int32_t mHoldOffLength = 0;
    int32_t mHoldOffCountdown = 0;
    int32_t mMode = TRIGGER_A;
    float mLevel = 0.0f;
    int32_t mSlope = 0;
    uint8_t mFlag = 1;
    float mValueA = 1.0f;
    float mValueB = 1.0f;
    bool mFrozen;
};

} // namespace mvr::core
