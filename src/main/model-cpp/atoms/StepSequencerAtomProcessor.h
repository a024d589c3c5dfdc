#pragma once

#include "src/main/cpp/core/Processor.h"
#include "src/main/cpp/port/AudioInport.h"
#include "src/main/cpp/port/EventInport.h"
#include "src/main/cpp/port/EventOutport.h"

#include <cstdint>

namespace mvr::common_atoms {

// Counts steps in time and writes the current step (0 to step count - 1) as integer events. Inport 0
// audio, 1 to 3 discrete parameters (3: the step count), 4 (optional) events that set the step back to 0;
// message 0 sets the transport time alignment delay in frames.
class StepSequencerAtomProcessor : public engine::FixedPortsProcessor<StepSequencerAtomProcessor> {
public:
    static constexpr unsigned INITIAL_CAPACITY = 32;

    StepSequencerAtomProcessor(engine::ProcessorSpecification const& spec, engine::ProcessorEnvironment const& env);

    engine::Inport* getInport(unsigned int index) override;
    engine::Outport* getOutport(unsigned int index) override { return index == 0 ? &mOutport : nullptr; }
    unsigned int numInports() const override { return 5; }
    unsigned int numOutports() const override { return 1; }
    bool isInportOptional(unsigned int index) const override { return index == 4; }
    engine::ProcessableAndProcessFunc chooseProcessFunc(engine::ProcessableOptions* options) override;
    void onMessage(unsigned int id, engine::Arguments const* arguments) override;

    void processf(engine::Context const* context);

    int32_t getCurrentStep() const { return mCurrentStep; }
    int32_t getStepCount() const { return mStepCount; }
    int32_t getAlignmentDelay() const { return mAlignmentDelay; }
    bool isSynchronised() const { return mSynchronised; }
    int64_t getStepCountdown() const { return mStepCountdown; }
    int64_t getShuffleCarry() const { return mShuffleCarry; }

private:
    void putStep(engine::time_fx1616 time);

    engine::AudioInport mAudioInport;
    engine::DiscreteParameterInport mParameterInports[3];
    engine::EventInport mResetInport;
    engine::DiscreteParameterOutport mOutport;
    int32_t mCurrentStep = 0;
    int32_t mStepCount = 1;
    int32_t mAlignmentDelay;
    int64_t mStepCountdown = 0;
    int64_t mShuffleCarry = 0;
    bool mSynchronised = true;
};

} // namespace mvr::common_atoms
