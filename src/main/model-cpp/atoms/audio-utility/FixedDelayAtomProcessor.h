// The fixed delay atom's processor as far as its making goes: one audio input, one audio output and a
// sample delay of the input's channel count, D = the atom's "length_in_samples_at_44khz" at 44.1 kHz,
// twice that from 64 kHz and four times from 128 kHz (the oversampled rate). Its processing is not built
// yet: the output stays silent (as it is born). Made on the object-manager thread.
#pragma once

#include "src/main/cpp/core/Processor.h"
#include "src/main/cpp/dsp/Delay.h"
#include "src/main/cpp/port/AudioInport.h"
#include "src/main/cpp/port/AudioOutport.h"

#include <cstdint>

namespace mvr::common_atoms {

class FixedDelayAtomProcessor final : public engine::FixedPortsProcessor<FixedDelayAtomProcessor> {
public:
    FixedDelayAtomProcessor(engine::ProcessorSpecification const& spec, engine::ProcessorEnvironment const& env);

    engine::Inport* getInport(unsigned int index) override { return index == 0 ? &mInport : nullptr; }
    engine::Outport* getOutport(unsigned int index) override { return index == 0 ? &mOutport : nullptr; }
    unsigned int numInports() const override { return 1; }
    unsigned int numOutports() const override { return 1; }
    engine::ProcessableAndProcessFunc chooseProcessFunc(engine::ProcessableOptions*) override {
        return engine::ProcessableAndProcessFunc::of(this, &FixedDelayAtomProcessor::processf);
    }
    void processf(engine::Context const*) {}

    // The delay in samples at the processor's rate.
    unsigned getDelay() const { return mDelay.delayTime(); }

private:
    engine::AudioInport mInport;
    engine::AudioOutport mOutport;
    engine::SampleDelay mDelay;
};

} // namespace mvr::common_atoms
