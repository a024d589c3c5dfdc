#pragma once

#include "src/main/cpp/core/Processor.h"
#include "src/main/cpp/port/AudioInport.h"
#include "src/main/cpp/port/AudioOutport.h"
#include "src/main/cpp/port/EventInport.h"

namespace engine {

// Chooses between audio input A (inport 0, switch false) and B (inport 1, switch true) by the bool
// events of inport 2, at the exact sample of each change. While the switch rests, the visible outport
// forwards to the chosen input's source and nothing is copied. Audio thread once built.
class AudioSwitcherProcessor : public Processor {
public:
    AudioSwitcherProcessor(ProcessorSpecification const& spec, ProcessorEnvironment const& env);

    Outport* getOutport(unsigned int index) override { return index == 0 ? &mVisible : nullptr; }
    Inport* getInport(unsigned int index) override;
    unsigned int numInports() const override { return 3; }
    unsigned int numOutports() const override { return 1; }
    ProcessableAndProcessFunc chooseProcessFunc(ProcessableOptions* options) override;

    bool getState() const { return mState; }

    void processf(Context const* context);

protected:
    // The switch changed in this block: more than one event, or a first one that is not carried over.
    bool switchChanged() const { return mSwitch.hasEventsInThisBlock(); }
    // The value in force at the start of the block; the remembered state when there is none.
    bool valueAtBlockStart() const;
    // Aims the visible outport at the source of the input the value selects.
    void forwardTo(bool value);
    AudioOutport const* sourceOf(unsigned int inport) const;

    AudioInport mInputs[2];
    DiscreteParameterInport mSwitch;
    ProxyAudioOutport mVisible;
    AudioOutport mOwn;
    bool mState = false;
};

// Crossfades linearly over 0.01 s on each change; the first change after a (re)start jumps.
class FadingAudioSwitcherProcessor : public AudioSwitcherProcessor {
public:
    FadingAudioSwitcherProcessor(ProcessorSpecification const& spec, ProcessorEnvironment const& env);

    ProcessableAndProcessFunc chooseProcessFunc(ProcessableOptions* options) override;
    void stopProcessing() override;
    bool needsInputThisBlock(unsigned int inportIndex) const;

    float getMix() const { return mMix; }
    bool isFading() const { return mIncrement != 0.0f; }

    void processf(Context const* context);

private:
    float mMix = 0.0f;
    float mIncrement = 0.0f;
    float mStep;
    bool mRestart = true;
};

} // namespace engine
