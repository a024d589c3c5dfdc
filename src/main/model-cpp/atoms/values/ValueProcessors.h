// The per-voice processors of the value atoms. A value node runs them itself, after its own chunk, only
// while one of its modulation mappings is polyphonic: each voice adds the polyphonic mappings' voice
// signal to the node's output and hands its own buffer out as the voice's output; without a polyphonic
// source it hands out the node's output. They have no ports the scheduler connects.
//
// Built on the object-manager thread from the atom's specification; audio thread afterwards.
#pragma once

#include "src/main/cpp/core/Processor.h"
#include "src/main/cpp/port/AudioOutport.h"
#include "src/main/cpp/port/EventOutport.h"

#include <climits>

namespace mvr::core {

class Component;
class AbstractIntegerValueAtomNode;
class BooleanValueAtomNode;
class DecimalValueAtomNode;
class DeviceModulationMappingNode;

// A processor without ports that remembers the atom it was made for.
class ControlProcessor : public engine::Processor {
public:
    explicit ControlProcessor(engine::ProcessorSpecification const& spec);

    engine::Inport* getInport(unsigned int) override { return nullptr; }
    engine::Outport* getOutport(unsigned int) override { return nullptr; }
    unsigned int numInports() const override { return 0; }
    unsigned int numOutports() const override { return 0; }
    Component* getAtom() const { return mAtom; }

private:
    Component* mAtom;
};

class ValueProcessor : public ControlProcessor {
public:
    using ControlProcessor::ControlProcessor;
};

// The modulation signal of `mapping` for one voice: outport 0 of the source node's voice (its only one
// when the source is monophonic); null without a source or audio there. Audio thread.
engine::AudioBuffer const* voiceModulationSource(DeviceModulationMappingNode const* mapping, unsigned voice);

class DecimalValueProcessor : public ValueProcessor {
public:
    DecimalValueProcessor(engine::ProcessorSpecification const& spec, engine::ProcessorEnvironment const& env);

    // Port 0: the voice's output (the node's while the voice has no polyphonic modulation).
    engine::Outport* getOutport(unsigned int index) override { return index == 0 ? mVirtualOutput : nullptr; }
    engine::ProcessableAndProcessFunc chooseProcessFunc(engine::ProcessableOptions*) override {
        return engine::ProcessableAndProcessFunc::of(this, &DecimalValueProcessor::processf);
    }
    // From the node when it adopts the processor.
    void setNode(DecimalValueAtomNode* node) { mNode = node; }
    void setMonophonicResultPort(engine::AudioOutport* outport) {
        mMonophonicResult = outport;
        mVirtualOutput = outport;
    }
    void updateVirtualOutputForMonophonicOperation() { mVirtualOutput = mMonophonicResult; }
    // Called by the node in its polyphonic chunk, after its own output is computed (before it is clamped
    // and converted).
    void processf(engine::Context const* context);

    unsigned getVoiceIndex() const { return mVoice; }
    // The voice's first sample within the range, before conversion; 0 without polyphonic modulation.
    float getDisplayValue() const { return mDisplayValue; }
    engine::AudioOutport const& getOwnOutport() const { return mOwnOutport; }

private:
    engine::Outport* mVirtualOutput = nullptr;
    engine::AudioOutport* mMonophonicResult = nullptr;
    DecimalValueAtomNode* mNode = nullptr;
    engine::AudioOutport mOwnOutport;
    unsigned mVoice;
    float mDisplayValue = 0.0f;
};

// One voice of an integer or indexed value: the node's output events with the polyphonic mappings'
// voice signal added per sample, rounded and brought into the node's range, one event per changed value.
class AbstractIntegerValueAtomProcessor : public ValueProcessor {
public:
    static constexpr unsigned int OUTPORT_CAPACITY = 32;

    AbstractIntegerValueAtomProcessor(engine::ProcessorSpecification const& spec,
                                      engine::ProcessorEnvironment const& env);
    ~AbstractIntegerValueAtomProcessor() override;

    // Port 0: the voice's events (the node's while the voice has no polyphonic modulation).
    engine::Outport* getOutport(unsigned int index) override { return index == 0 ? mVirtualOutput : nullptr; }
    engine::ProcessableAndProcessFunc chooseProcessFunc(engine::ProcessableOptions*) override {
        return engine::ProcessableAndProcessFunc::of(this, &AbstractIntegerValueAtomProcessor::processf);
    }
    // From the node when it adopts the processor: the node's outport is the monophonic result.
    void setNode(AbstractIntegerValueAtomNode* node, engine::EventOutport* monophonicResult) {
        mNode = node;
        mMonophonicResult = monophonicResult;
        mVirtualOutput = monophonicResult;
    }
    void updateVirtualOutputForMonophonicOperation() { mVirtualOutput = mMonophonicResult; }
    // Called by the node after its own chunk.
    void processf(engine::Context const* context);

    unsigned getVoiceIndex() const { return mVoice; }
    int32_t getLastValue() const { return mLastValue; }
    engine::DiscreteParameterOutport const& getOwnOutport() const { return mOwnOutport; }

private:
    engine::Outport* mVirtualOutput = nullptr;
    engine::EventOutport* mMonophonicResult = nullptr;
    AbstractIntegerValueAtomNode* mNode = nullptr;
    engine::DiscreteParameterOutport mOwnOutport;
    engine::AudioBuffer* mSum;
    unsigned mVoice;
    int32_t mLastValue = INT32_MIN;
};

// One voice of a switch: the node's output events under the polyphonic mappings' voice signal, by the
// node's thresholds, one event per change.
class BooleanValueAtomProcessor : public ValueProcessor {
public:
    static constexpr unsigned int OUTPORT_CAPACITY = 32;

    BooleanValueAtomProcessor(engine::ProcessorSpecification const& spec, engine::ProcessorEnvironment const& env);
    ~BooleanValueAtomProcessor() override;

    // Port 0: the voice's events (the node's while the voice has no polyphonic modulation).
    engine::Outport* getOutport(unsigned int index) override { return index == 0 ? mVirtualOutput : nullptr; }
    engine::ProcessableAndProcessFunc chooseProcessFunc(engine::ProcessableOptions*) override {
        return engine::ProcessableAndProcessFunc::of(this, &BooleanValueAtomProcessor::processf);
    }
    void setNode(BooleanValueAtomNode* node, engine::EventOutport* monophonicResult) {
        mNode = node;
        mMonophonicResult = monophonicResult;
        mVirtualOutput = monophonicResult;
    }
    void updateVirtualOutputForMonophonicOperation() { mVirtualOutput = mMonophonicResult; }
    // Called by the node after its own chunk.
    void processf(engine::Context const* context);

    unsigned getVoiceIndex() const { return mVoice; }
    bool getLastValue() const { return mLastValue; }

private:
    engine::Outport* mVirtualOutput = nullptr;
    engine::EventOutport* mMonophonicResult = nullptr;
    BooleanValueAtomNode* mNode = nullptr;
    engine::DiscreteParameterOutport mOwnOutport;
    engine::AudioBuffer* mSum;
    unsigned mVoice;
    bool mLastValue = false;
};

} // namespace mvr::core
