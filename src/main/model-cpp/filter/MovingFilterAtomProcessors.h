// The processors of the moving-average and moving-maximum atoms: a window of the last n samples of channel
// 0 of the input, n = "length_in_samples_at_44khz" times 1, 2 or 4 for rates below 64 kHz, below 128 kHz
// and above (the rate at the processor's oversampling), fixed when the processor is made (object-manager
// thread). The result goes into every channel of the output. Audio thread once made; nothing allocates.
#pragma once

#include "src/main/cpp/core/Processor.h"
#include "src/main/cpp/dsp/Delay.h"
#include "src/main/cpp/port/AudioInport.h"
#include "src/main/cpp/port/AudioOutport.h"
#include "src/main/include/engine/vector/AlignedArrays.h"

#include <cstdint>

namespace mvr::common_atoms {

// The mean of the window: a running sum, replaced by an exact sum every n samples against float drift.
// After each start the window is filled with the first input value.
class MovingAverageFilterAtomProcessor final : public engine::FixedPortsProcessor<MovingAverageFilterAtomProcessor> {
public:
    MovingAverageFilterAtomProcessor(engine::ProcessorSpecification const& spec,
                                     engine::ProcessorEnvironment const& env);

    engine::Outport* getOutport(unsigned int index) override { return index == 0 ? &mOutport : nullptr; }
    engine::Inport* getInport(unsigned int index) override { return index == 0 ? &mInport : nullptr; }
    unsigned int numInports() const override { return 1; }
    unsigned int numOutports() const override { return 1; }
    void startProcessing() override;
    engine::ProcessableAndProcessFunc chooseProcessFunc(engine::ProcessableOptions*) override {
        return engine::ProcessableAndProcessFunc::of(this, &MovingAverageFilterAtomProcessor::processf);
    }
    void processf(engine::Context const* context);

    int32_t getLength() const { return mLength; }

private:
    engine::AudioInport mInport;
    engine::AudioOutport mOutport;
    int32_t mLength;
    engine::SampleDelay mWindow;
    float mScale;
    float mSum = 0;
    float mResum = 0;
    int32_t mResumCount = 0;
    bool mFirstChunk = true;
};

// The largest value of the window: a running maximum, rescanned over the window once every 8 samples. Exact
// for n of 8 and more or a power of two; smaller n cover the last 8 samples. The ring starts at zero and
// lives across starts.
class MovingMaximumFilterAtomProcessor final : public engine::FixedPortsProcessor<MovingMaximumFilterAtomProcessor> {
public:
    MovingMaximumFilterAtomProcessor(engine::ProcessorSpecification const& spec,
                                     engine::ProcessorEnvironment const& env);

    engine::Outport* getOutport(unsigned int index) override { return index == 0 ? &mOutport : nullptr; }
    engine::Inport* getInport(unsigned int index) override { return index == 0 ? &mInport : nullptr; }
    unsigned int numInports() const override { return 1; }
    unsigned int numOutports() const override { return 1; }
    engine::ProcessableAndProcessFunc chooseProcessFunc(engine::ProcessableOptions*) override {
        return engine::ProcessableAndProcessFunc::of(this, &MovingMaximumFilterAtomProcessor::processf);
    }
    void processf(engine::Context const* context);

    int32_t getLength() const { return mLength; }
    uint32_t getRingLength() const { return mRingLength; }

private:
    engine::AudioInport mInport;
    engine::AudioOutport mOutport;
    int32_t mLength;
    uint32_t mRingLength;
    engine::float_array mRing;
    uint32_t mWrite = 0;
    float mMaximum = 0;
};

} // namespace mvr::common_atoms
