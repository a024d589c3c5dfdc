// The engine side of a continuous parameter: a one-channel, per-sample value buffer that the processors
// of a chunk read. Without automation it holds the latest value from the model (clamped to the value
// type's range) as a constant for the chunk. While automation plays, the chain's ramp records of the
// chunk are rendered sample by sample: each record moves the target linearly to its value over its ramp
// length and the smoother follows the target (directly when the value type's smoothing is off).
// The output is then converted from the value type's domain into the domain the processors expect (its
// engine domain). Range, default, domains and origin follow the value type's messages. Smoothing of values
// set by the user and modulation join it with their issues.
//
// Threads: built on the "Object Manager" thread (also in place inside another node); messages,
// setCurrentValue and processing on the audio thread.
#pragma once

#include "src/main/cpp/dsp/ParameterSmoother.h"
#include "src/main/cpp/port/AudioOutport.h"
#include "src/main/model-cpp/atoms/ValueAtomNode.h"

namespace engine {
class AudioBuffer;
class Context;
class EventBufferBase;
class EventInport;
} // namespace engine

namespace mvr::core {

class DecimalValueAtom;

class alignas(64) DecimalValueAtomNode : public ControlledValueAtomNode {
public:
    static constexpr uint32_t MAX_CHUNK_FRAMES = 1024;

    // From the atom's value and its value type's range.
    explicit DecimalValueAtomNode(DecimalValueAtom const* atom);
    // No atom behind it (or one read later): this initial value and no range.
    DecimalValueAtomNode(ValueAtom const* atom, float initialValue);

    void onMessage(unsigned int message, engine::Arguments const* arguments) override;
    AutomationLaneSequencerChainBase* createCompatibleSequencerChain() const override;
    engine::ProcessableAndProcessFunc chooseProcessFunc(engine::ProcessableOptions* options) override;
    engine::Outport* getOutport(unsigned int index) override;
    unsigned int getNumOutPorts() const override { return 1; }

    void processf(engine::Context const* context);
    // The value the output follows from the next chunk on (clamped to the range when there is one).
    void setCurrentValue(float value);
    float getCurrentValue() const { return mPublishedValue; }
    // The published value within the range, 0 to 1 (without a range the value itself, clamped).
    double getNormalizedValue() const override;
    // The value at a normalized position of the range; a new one is published and reported as message 1.
    void setNormalizedValueFromController(HardwareControlNode* control, double normalized) override;
    // The per-sample value of the chunk.
    engine::AudioBuffer const* getOutput() const { return mOutput.getBuffer(); }
    double getMin() const { return mMin; }
    double getMax() const { return mMax; }
    // 1 / (max - min), 0 while the range is empty (equal bounds, or none).
    double getInverseRange() const { return mInverseRange; }
    double getDefaultValue() const { return mDefaultValue; }
    int32_t getDomain() const { return mDomain; }
    int32_t getEngineDomain() const { return mEngineDomain; }
    // The settable atom's inport of float events; null in the plain node.
    engine::EventInport const* getValueInport() const { return mValueInport; }
    // The anchor of multiplicative modulation: the ordinal of the value type's value origin (min 0, max 1,
    // center 2, default 3).
    int32_t getValueOrigin() const { return mValueOrigin; }

    // Automation playback (audio thread): the value modulated by clip automation and whether it is, and
    // the value last reported to the model, which is told of every change.
    void setModulatedValue(float value, bool modulated) {
        mModulatedValue = value;
        mModulated = modulated;
    }
    float getModulatedValue() const { return mModulatedValue; }
    // Set by the chain while its automation plays; the readout carries it in its byte at offset 5.
    void setChainFlag(bool playing) { mChainFlag = playing; }
    bool getChainFlag() const { return mChainFlag; }
    bool isModulated() const { return mModulated; }
    void reportAutomationValue(float value);
    // The automation chain's stream of this chunk (ramp records); the node keeps only the pointer, which
    // processing forgets at the end of the chunk.
    void setAutomationInput(engine::EventBufferBase const* input) { mAutomationInput = input; }
    engine::EventBufferBase const* getAutomationInput() const { return mAutomationInput; }
    bool isSmoothingEnabled() const { return mSmoothing; }
    // The displayed value into the record in the application's shared memory, when there is one: a float
    // and the chain flag at offset 5 (a plug-in parameter's record holds a double).
    virtual void writeSharedMemoryValue(float value);

protected:
    // The range from the value type's bounds (messages 3 and 4), or a fixed one for a node without a value
    // type: in force when min < max, else none. The latest value is brought into it again.
    void setRange(double min, double max);
    // The settable node's inport (owned by it).
    void setValueInport(engine::EventInport* inport) { mValueInport = inport; }

private:
    // The range in effect from the value type's bounds: none unless min < max.
    void applyTypeRange();
    // Audio thread: the last event of the settable inport's chunk, when it changes the value.
    void readValueInport();
    // Audio thread: the output from the domain into the engine domain, in place.
    void convertOutput(engine::Context const* context);

    // Audio thread: the automation records of the chunk, sample by sample.
    void renderAutomation(engine::Context const* context, engine::EventBufferBase const* events);
    // The smoother's rate follows the context's sample rate.
    void prepareSmoother(engine::Context const* context);
    // Whether the delayed transport flags mark the start of the transport at the chunk's first sample.
    bool transportStartsAtFirstSample(engine::Context const* context) const;

    float mPublishedValue;
    // The latest value from any source, before it was brought into the range: a range that widens
    // again publishes it unchanged.
    float mValue;
    // The range of the value type; min == max means none.
    double mMin = 0.0;
    double mMax = 0.0;
    double mInverseRange = 0.0;
    // The bounds as the value type sent them.
    double mTypeMin = 0.0;
    double mTypeMax = 0.0;
    double mDefaultValue = 0.0;
    int32_t mDomain = 0;
    int32_t mEngineDomain = 0;
    int32_t mValueOrigin = 3;
    engine::EventInport* mValueInport = nullptr;
    float mModulatedValue = 0.0f;
    bool mModulated = false;
    bool mChainFlag = false;
    float mReportedValue = 0.0f;
    engine::EventBufferBase const* mAutomationInput = nullptr;
    engine::AudioOutport mOutput;
    engine::ParameterSmoother mSmoother;
    float mSmootherRate = 0.0f;
    bool mSmoothing = true;
    // The context's iteration of the last processed chunk, once there was one.
    bool mProcessedBefore = false;
    uint64_t mLastIteration = 0;
};

// The decimal node with one more inport, of float events (port type 9): an upstream atom's value takes
// over the parameter and is reported to the model as a controller's set would be (message 1, no
// controller).
class SettableDecimalValueAtomNode : public DecimalValueAtomNode {
public:
    static constexpr uint32_t VALUE_INPORT_TYPE = 9;

    explicit SettableDecimalValueAtomNode(DecimalValueAtom const* atom);
    ~SettableDecimalValueAtomNode() override;

    // Any index: the value inport. Null disconnects.
    void connectInport(unsigned int index, engine::Outport const* outport) override;
    unsigned int getNumInPorts() const override { return 1; }

private:
    engine::EventInport* mInport;
};

} // namespace mvr::core
