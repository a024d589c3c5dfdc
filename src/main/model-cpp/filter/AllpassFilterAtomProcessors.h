// The processors of the allpass and nested allpass atoms. Their rings are sized when they are made
// (object-manager thread) from "max_delay_time": the smallest power of two not below rate x time + 100
// samples. The delays come from the first sample of their inputs once per chunk, in seconds, and are held
// to what the ring can give (4 samples up to the ring less 4). Audio thread once made; nothing allocates.
#pragma once

#include "src/main/cpp/core/Processor.h"
#include "src/main/cpp/dsp/Delay.h"
#include "src/main/cpp/port/AudioInport.h"
#include "src/main/cpp/port/AudioOutport.h"

#include <cstdint>

namespace mvr::common_atoms {

// The ring length for a maximum delay in seconds at a rate.
uint32_t allpassRingLength(double sampleRate, double maxDelayTime);
// A delay time in seconds as samples, truncated and held to 4 .. ringLength - 4 (NaN gives 4).
uint32_t allpassDelaySamples(float seconds, double sampleRate, uint32_t ringLength);

// Inputs: signal, delay time (s), coefficient k. Output: y = k u + w[n - D] with u = x - k w[n - D].
class AllpassFilterAtomProcessor final : public engine::FixedPortsProcessor<AllpassFilterAtomProcessor> {
public:
    AllpassFilterAtomProcessor(engine::ProcessorSpecification const& spec, engine::ProcessorEnvironment const& env);

    engine::Outport* getOutport(unsigned int index) override { return index == 0 ? &mOutport : nullptr; }
    engine::Inport* getInport(unsigned int index) override;
    unsigned int numInports() const override { return 3; }
    unsigned int numOutports() const override { return 1; }
    // The ring is silenced: the next start begins from silence.
    void stopProcessing() override;
    engine::ProcessableAndProcessFunc chooseProcessFunc(engine::ProcessableOptions*) override {
        return engine::ProcessableAndProcessFunc::of(this, &AllpassFilterAtomProcessor::processf);
    }
    void processf(engine::Context const* context);

    uint32_t getRingLength() const { return mRingLength; }
    int32_t getDelay() const { return mDelay; }

private:
    engine::AudioInport mSignal;
    engine::AudioInport mDelayTime;
    engine::AudioInport mCoefficient;
    engine::AudioOutport mOutport;
    uint32_t mRingLength;
    engine::Allpass mAllpass;
    int32_t mDelay = -1;
};

// Inputs: signal, outer delay (s), inner delay (s), outer coefficient f, inner coefficient g. Keeps its
// rings across stops.
class NestedAllpassFilterAtomProcessor final : public engine::FixedPortsProcessor<NestedAllpassFilterAtomProcessor> {
public:
    NestedAllpassFilterAtomProcessor(engine::ProcessorSpecification const& spec,
                                     engine::ProcessorEnvironment const& env);

    engine::Outport* getOutport(unsigned int index) override { return index == 0 ? &mOutport : nullptr; }
    engine::Inport* getInport(unsigned int index) override;
    unsigned int numInports() const override { return 5; }
    unsigned int numOutports() const override { return 1; }
    engine::ProcessableAndProcessFunc chooseProcessFunc(engine::ProcessableOptions*) override {
        return engine::ProcessableAndProcessFunc::of(this, &NestedAllpassFilterAtomProcessor::processf);
    }
    void processf(engine::Context const* context);

    uint32_t getRingLength() const { return mRingLength; }
    int32_t getOuterDelay() const { return mOuterDelay; }
    int32_t getInnerDelay() const { return mInnerDelay; }

private:
    engine::AudioInport mInports[5];
    engine::AudioOutport mOutport;
    uint32_t mRingLength;
    engine::NestedAllpass mAllpass;
    int32_t mOuterDelay = -1;
    int32_t mInnerDelay = -1;
};

} // namespace mvr::common_atoms
