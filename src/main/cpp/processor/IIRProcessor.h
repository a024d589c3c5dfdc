#pragma once

#include "src/main/cpp/core/Processor.h"
#include "src/main/cpp/port/AudioInport.h"
#include "src/main/cpp/port/AudioOutport.h"
#include "src/main/cpp/port/EventInport.h"

#include <cstdint>

namespace engine {

// A second-order section (transposed direct form II, 64-bit) over 1 or 2 channels whose coefficients
// arrive as biquad events on inport 1 and glide linearly over an event's ramp length; inport 2 (optional)
// enables and disables it. The identity section and a disabled filter copy their input. Audio thread only
// once built.
class IIRProcessor : public Processor {
public:
    IIRProcessor(ProcessorSpecification const& spec, ProcessorEnvironment const& env);

    Outport* getOutport(unsigned int index) override { return index == 0 ? &mOutport : nullptr; }
    Inport* getInport(unsigned int index) override;
    unsigned int numInports() const override { return 3; }
    unsigned int numOutports() const override { return 1; }
    bool isInportOptional(unsigned int index) const override { return index == 2; }
    // processf<2> for stereo, processf<1> for mono; other channel counts write silence.
    ProcessableAndProcessFunc chooseProcessFunc(ProcessableOptions* options) override;

    void setIsEnabled(bool enabled) { mEnabled = enabled; }
    bool isEnabled() const { return mEnabled; }
    // Ends a running ramp at its target at once.
    void instantize();

    template <unsigned C>
    void processf(Context const* context);
    void processSilence(Context const* context);

    // a1, a2, b0, b1, b2.
    double const* getCoefficients() const { return mCoefficients; }
    int32_t getRampCount() const { return mRampCount; }

private:
    void readEvents();
    void instantizeAtTarget();

    AudioInport mAudioInport;
    DiscreteParameterInport mCoefficientInport;
    DiscreteParameterInport mEnableInport;
    AudioOutport mOutport;
    uint32_t mChannels;
    double mS1[2] = {};
    double mS2[2] = {};
    double mCoefficients[5] = {};
    double mIncrements[5] = {};
    // Where the running ramp ends; the coefficients land on it exactly.
    double mTargets[5] = {};
    int32_t mRampCount = 0;
    bool mBypass = false;
    bool mEnabled = true;
};

} // namespace engine
