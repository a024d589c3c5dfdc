// The fixed delay atom's processor: its input D samples late, D being the atom's length at 44.1 kHz times
// 1 below 64 kHz, 2 below 128 kHz and 4 above (the processor's rate, oversampling included). The first D
// frames after every start are silent. Built on the object-manager thread with its line; processf and
// startProcessing: audio thread.
#pragma once

#include "src/main/cpp/core/Processor.h"
#include "src/main/cpp/dsp/Delay.h"
#include "src/main/cpp/port/AudioInport.h"
#include "src/main/cpp/port/AudioOutport.h"

namespace mvr::common_atoms {

class FixedDelayAtomProcessor : public engine::FixedPortsProcessor<FixedDelayAtomProcessor> {
public:
    FixedDelayAtomProcessor(engine::ProcessorSpecification const& spec, engine::ProcessorEnvironment const& env);

    engine::Inport* getInport(unsigned int index) override { return index == 0 ? &mInport : nullptr; }
    engine::Outport* getOutport(unsigned int index) override { return index == 0 ? &mOutport : nullptr; }
    unsigned int numInports() const override { return 1; }
    unsigned int numOutports() const override { return 1; }
    engine::ProcessableAndProcessFunc chooseProcessFunc(engine::ProcessableOptions* options) override;
    void startProcessing() override;

    unsigned getDelay() const { return mDelay; }
    void processf(engine::Context const* context);

private:
    engine::AudioInport mInport;
    engine::AudioOutport mOutport;
    unsigned mDelay;
    engine::SampleDelay mLine;
};

} // namespace mvr::common_atoms
