#pragma once

#include "src/main/cpp/core/Processor.h"
#include "src/main/cpp/core/TimeTypes.h"
#include "src/main/cpp/port/AudioInport.h"
#include "src/main/cpp/port/EventInport.h"
#include "src/main/cpp/port/EventOutport.h"

#include <cstdint>

namespace mvr::common_atoms {

// Counts steps in time and writes the current step (0 to step count - 1) as integer events. Inport 0
// the rate (steps per beat while beat-synced, per second otherwise), 1 beat sync, 2 shuffle, 3 the step
// count (below 1 taken as 1), 4 (optional) events that set the step back to 0; message 0 sets the
// transport time alignment delay in frames. Beat-synced, it counts on the delayed transport's beat time
// and re-aligns to the song position when playback starts; stopped, it runs on at the tempo.
// Audio thread only after creation; no allocation but the doubling of a full output buffer.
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

    // The step length in beat-time units (or 2^32 per second) at a rate; 42,949,672 from 100 up.
    static int64_t stepLength(double rate);

private:
    void putStep(engine::time_fx1616 time);
    void runRange(engine::Context const* context, int from, int to);
    void takeStep(engine::Context const* context, int sample);
    void advanceStepClock(engine::Context const* context, int sample);
    void realign(engine::Context const* context, int sample);
    bool isBeatSyncOnAt(int sample) const;
    bool isShuffleOn() const;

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
