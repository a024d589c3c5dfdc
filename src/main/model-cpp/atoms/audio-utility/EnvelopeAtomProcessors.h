// The processors of the AHDSR and exponential-decay envelope atoms. Made on the object-manager thread;
// processing runs on the audio thread, allocates nothing and handles no messages.
#pragma once

#include "src/main/cpp/core/Processor.h"
#include "src/main/cpp/port/AudioInport.h"
#include "src/main/cpp/port/AudioOutport.h"
#include "src/main/cpp/port/EventInport.h"

#include <cstdint>

namespace mvr::common_atoms {

// Inport 0 gate events (bool: on, off); 1 attack time (s), 2 attack shape, 3 hold time (s), 4 decay time
// (s), 5 decay shape, 6 sustain level, 7 release time (s), 8 release shape; the times and shapes are read
// at the first frame of the chunk, the sustain level at the first frame of every group of four. Outport 0
// the envelope, one curve point per four frames with linear ramps between; outport 1 the gate output: "on"
// at the first gate-on, "off" when the release has ended. At most one gate event per group of four.
class AhdsrAtomProcessor final : public engine::DynamicPortsProcessor {
public:
    enum Stage : int32_t { IDLE = 0, ATTACK = 1, HOLD = 2, DECAY = 3, SUSTAIN = 4, RELEASE = 5 };
    static constexpr unsigned GROUP = 4;

    AhdsrAtomProcessor(engine::ProcessorSpecification const& spec, engine::ProcessorEnvironment const& env);

    engine::ProcessableAndProcessFunc chooseProcessFunc(engine::ProcessableOptions*) override {
        return engine::ProcessableAndProcessFunc::of(this, &AhdsrAtomProcessor::processf);
    }
    void stopProcessing() override;
    void processf(engine::Context const* context);

    int32_t getStage() const { return mStage; }
    float getLevel() const { return mLevel; }
    bool isGateOutputOn() const { return mGateOutput != 0; }

private:
    void putGate(engine::time_fx1616 time, bool on);
    void gateOn(engine::time_fx1616 time, double attackStep);
    // Gate off: the release from the present level, or idle at level 0 (telling the gate output when it
    // still reports on).
    void gateOff(engine::time_fx1616 time);

    int32_t mStage = IDLE;
    float mPhase = 0;
    float mLevel = 0;
    float mReleaseLevel = 0;
    uint8_t mGateOutput = 0;
};

// Inport 0 trigger events (the float is the peak), 1 decay time (s), 2 attack time (s, optional). A trigger
// rises to its peak (at once without an attack input, else approaching 1.5 so that 1.0 is reached after
// the attack time) and then falls by 40 dB over the decay time. Rests at compressed zero.
class ExponentialDecayAtomProcessor final : public engine::FixedPortsProcessor<ExponentialDecayAtomProcessor> {
public:
    static constexpr float SILENCE = 0x1p-23f;

    ExponentialDecayAtomProcessor(engine::ProcessorSpecification const& spec, engine::ProcessorEnvironment const& env);

    engine::Inport* getInport(unsigned int index) override;
    engine::Outport* getOutport(unsigned int index) override { return index == 0 ? &mOutport : nullptr; }
    unsigned int numInports() const override { return 3; }
    unsigned int numOutports() const override { return 1; }
    bool isInportOptional(unsigned int index) const override { return index == 2; }
    void startProcessing() override;
    engine::ProcessableAndProcessFunc chooseProcessFunc(engine::ProcessableOptions*) override {
        return engine::ProcessableAndProcessFunc::of(this, &ExponentialDecayAtomProcessor::processf);
    }
    void processf(engine::Context const* context);

    float getLevel() const { return mLevel; }
    bool isDecaying() const { return mDecayingMask != 0; }

private:
    engine::EventInport mTrigger;
    engine::AudioInport mDecayTime;
    engine::AudioInport mAttackTime;
    engine::AudioOutport mOutport;
    float mLevel = 0;
    float mPeak = 0;
    uint32_t mDecayingMask = 0;
};

} // namespace mvr::common_atoms
