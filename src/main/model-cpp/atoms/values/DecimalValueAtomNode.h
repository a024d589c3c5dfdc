// The engine side of a continuous parameter: a one-channel, per-sample value buffer that the processors
// of a chunk read. Without automation the output follows the latest published value (clamped to the value
// type's range) through the smoother; a settled, unmodulated output is a constant and the node then sleeps
// until something can change it. While automation plays, the chain's ramp records of the chunk are
// rendered sample by sample: each record moves the target linearly to its value over its ramp length and
// the smoother follows the target (directly when the value type's smoothing is off). The modulation of
// the mappings' sources is added, the sum clamped to the range and converted from the value type's domain
// into the domain the processors expect (its engine domain). Range, default, domains and origin follow
// the value type's messages; the track's recorder hears of the values the user sets.
//
// Threads: built on the "Object Manager" thread (also in place inside another node); messages,
// setCurrentValue and processing on the audio thread.
#pragma once

#include "src/main/cpp/dsp/ParameterSmoother.h"
#include "src/main/cpp/port/AudioOutport.h"
#include "src/main/model-cpp/atoms/values/ValueAtomNode.h"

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
    // A voice processor reads the node's output and modulation children, and hands the output out as its
    // voice's while it has no polyphonic modulation.
    void onAddProcessor(engine::Processor* processor) override;
    // Marks a one-voice node as forced polyphonic and wakes it; with more than one voice and no polyphonic
    // mapping every voice reads the output.
    void onSetIsPolyphonic(bool polyphonic) override;
    // The displayed value of the last chunk (before conversion; the mean of the voices with polyphonic
    // modulation).
    float getDisplayedValue() const { return mDisplayedValue; }

    // Where a value comes from (setCurrentValue).
    enum Source : int { INITIAL_VALUE = 0, MODEL_VALUE = 1, PRESET_OR_INPORT_VALUE = 2 };
    // "No value cached" in the reported value: -9999.123 (bits 0xC61C3C7E).
    static constexpr float NO_CACHED_VALUE = -9999.123f;

    void processf(engine::Context const* context);
    // The value the automation chain plays: the output follows it from the next chunk on (clamped to the
    // range when there is one).
    void setCurrentValue(float value);
    // A value from the model, a controller, a preset or the inport: published unless automation is in
    // control of the output, and a change the track's recorder hears of while automation is allowed.
    void setCurrentValue(Source source, float value);
    // The value last set while automation was not in control, or the one automation plays.
    float getDocumentValue() const { return mDocumentValue; }
    // The value last reported to the model as automation playback (NO_CACHED_VALUE for none).
    float getReportedValue() const { return mReportedValue; }
    // clamp((v - min) / (max - min), 0, 1); v itself clamped without a range.
    double getNormalizedValue(double value) const;
    float getCurrentValue() const { return mPublishedValue; }
    // The published value within the range, 0 to 1 (without a range the value itself, clamped).
    double getNormalizedValue() const override;
    // The value at a normalized position of the range; a new one is set as the model's would be and
    // reported as message 1 with the controller.
    void setNormalizedValueFromController(HardwareControlNode* control, double normalized) override;
    // Message 1: a value the engine set, for the model to store (controller may be null).
    void setDocumentValue(double value, HardwareControlNode* controller);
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
    void setAutomationInput(engine::EventBufferBase const* input) {
        mAutomationInput = input;
        if (input != nullptr)
            wakeFromSleep();
    }
    engine::EventBufferBase const* getAutomationInput() const { return mAutomationInput; }
    bool isSmoothingEnabled() const { return mSmoothing; }
    // The displayed value into the record in the application's shared memory, when there is one: a float
    // and the chain flag at offset 5 (a plug-in parameter's record holds a double).
    virtual void writeSharedMemoryValue(float value);
    // The byte at offset 4 of the record, which only the application writes; false without a record.
    bool getSharedMemoryIsProcessingValue() const;

protected:
    void clearCachedValue() override { mReportedValue = NO_CACHED_VALUE; }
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
    // Audio thread: the published value through the smoother (at once on the first block); true when
    // the output is settled.
    bool renderPublishedValue(engine::AudioBuffer* buffer, unsigned frames);
    // Audio thread: the modulation of every mapping added to the output.
    void addModulation(engine::AudioBuffer* buffer, unsigned frames, engine::Context const* context);
    // Audio thread: the voice processors the voice mask enables (all without a mask); the mean of their
    // display values, or the output's first sample when none is enabled.
    float runVoiceProcessors(engine::Context const* context);
    // The value inside the range (itself without one).
    float clampToRange(float value) const;

    float mPublishedValue;
    // The latest value from any source, before it was brought into the range: a range that widens
    // again publishes it unchanged.
    float mValue;
    float mDocumentValue;
    // Whether the engine played in the last processed chunk (what setCurrentValue asks of "the engine
    // plays").
    bool mEnginePlaying = false;
    // Values the user sets are smoothed only when the value type asks for it; a node without a value type
    // (built in place) applies them at once.
    bool mSmoothUserValues = false;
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
    float mReportedValue = NO_CACHED_VALUE;
    float mDisplayedValue = 0.0f;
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
