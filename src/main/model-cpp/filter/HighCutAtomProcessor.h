// The high-cut processor: in-port 0 the signal, in-port 1 the cutoff in hertz (its first sample, once per
// block), out-port 0 the output y = (1 - a) x + a y_prev, one lane of the 8-float state per channel (1,
// 2, 4 or 8 channels). The coefficient is computed only when the cutoff changes: a cutoff of 0 on the very
// first block keeps a = 0 (the input passes), a later 0, a negative cutoff or one at or above the sample
// rate give a = 1 (the output holds), NaN keeps the coefficient. The pole count is kept but not used.
// Made on the object-manager thread; processf and messages on the audio thread or an audio pool thread.
#pragma once

#include "src/main/model-cpp/filter/LowOrHighCutAtomProcessor.h"

namespace mvr::common_atoms {

class HighCutAtomProcessor final : public LowOrHighCutAtomProcessor {
public:
    HighCutAtomProcessor(engine::ProcessorSpecification const& spec, engine::ProcessorEnvironment const& env);

    engine::ProcessableAndProcessFunc chooseProcessFunc(engine::ProcessableOptions*) override {
        return engine::ProcessableAndProcessFunc::of(this, &HighCutAtomProcessor::processf);
    }
    void processf(engine::Context const* context);

    float getCoefficient() const { return mCoefficient; }
    float getOmega() const { return mOmega; }
    float const* getState() const { return mState; }

private:
    float mCoefficient = 0.0f;
    float mOmega = 0.0f;
    alignas(32) float mState[8] = {};
};

} // namespace mvr::common_atoms
