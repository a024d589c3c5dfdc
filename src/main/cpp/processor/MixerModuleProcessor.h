#pragma once

#include "src/main/cpp/core/Processor.h"
#include "src/main/cpp/port/AudioInport.h"
#include "src/main/cpp/port/AudioOutport.h"
#include "src/main/cpp/port/EventInport.h"

namespace engine {

// Volume, pan and crossfader for one mono or stereo signal; the output is always stereo. Inports: 0 the
// signal, 1 a linear gain per frame, 2 a pan position per frame (-1 left .. +1 right), 3 (optional) the
// crossfade mode as int events (0 "crossfade_a", 1 "crossfade_ab", 2 "crossfade_b"). The crossfader
// position per frame comes from the context. Built on the object-manager thread; processf runs on the
// audio thread.
class MixerModuleProcessor : public Processor {
public:
    MixerModuleProcessor(ProcessorSpecification const& spec, ProcessorEnvironment const& env);

    Outport* getOutport(unsigned int index) override { return index == 0 ? &mOutport : nullptr; }
    ProcessableAndProcessFunc chooseProcessFunc(ProcessableOptions* options) override;
    Inport* getInport(unsigned int index) override;
    void inportWasConnected(unsigned int index) override;
    void onDisconnect(unsigned int index) override { inportWasConnected(index); }
    bool isInportOptional(unsigned int index) const override { return index == 3; }
    unsigned int numInports() const override { return 4; }
    unsigned int numOutports() const override { return 1; }

    // StereoSignal: the signal has two channels; Crossfade: the crossfade port is connected.
    template <bool StereoSignal, bool Crossfade>
    void processf(Context const* context);

private:
    AudioInport mSignal;
    AudioInport mGain;
    AudioInport mPan;
    DiscreteParameterInport mCrossfadeMode;
    AudioOutport mOutport;
    bool mStereoSignal;
};

} // namespace engine
