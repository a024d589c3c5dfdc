#pragma once

#include "src/main/cpp/core/Processor.h"

#include <cstdint>

namespace engine {

// An attack-decay-sustain-release envelope that behaves like an analog circuit: every stage approaches
// its target exponentially, the attack aims at 1.5 and hands over to the decay one step after the level
// has passed 1.0. Computed once per 4 samples and interpolated linearly in between. Inport 0 the gate
// (bool events), 1 to 4 attack, decay, sustain level and release (audio, 0..1); outport 0 the envelope,
// outport 1 whether the envelope is active (bool events). Audio thread only once built.
class AnalogAdsrProcessor : public DynamicPortsProcessor {
public:
    static constexpr int STEP = 4;
    static constexpr float ACTIVE_THRESHOLD = 0.00001f;
    static constexpr float GATE_ON = 1.5f;

    AnalogAdsrProcessor(ProcessorSpecification const& spec, ProcessorEnvironment const& env);

    ProcessableAndProcessFunc chooseProcessFunc(ProcessableOptions* options) override;
    void stopProcessing() override;

    // Per step j: the three stage coefficients (4 / rate) e^(6 - 8x) and the sustain target s^2, from
    // parameter arrays read with the given strides.
    void calc_coefficients(float* attackCoef, float* decayCoef, float* sustainSquared, float* releaseCoef,
                           float const* attack, float const* decay, float const* sustain, float const* release,
                           unsigned const* strides, int steps) const;

    void processf(Context const* context);

    float getLevel() const { return mLevel; }
    bool isActive() const { return mActive; }

private:
    static constexpr int COEFFICIENT_STEPS = 64;

    float mLevel = 0;
    float mPreviousLevel = 0;
    bool mAttackOver = false;
    float mHeldGate = 0;
    float mLastOutput = 0;
    bool mActive = false;
    int32_t mRate;
    // Samples of the last step that lay past the end of the previous chunk.
    float mCarried[STEP - 1] = {};
    int mCarriedCount = 0;
};

} // namespace engine
