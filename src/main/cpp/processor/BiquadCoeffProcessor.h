#pragma once

#include "src/main/cpp/core/Processor.h"
#include "src/main/cpp/dsp/BiquadCoeff.h"

#include <cstdint>

namespace engine {

class AudioBuffer;

// Turns a mode (inport 0, integer events) and frequency in Hz, linear gain and Q signals (inports 1, 2, 3)
// into biquad coefficient events on outport 0. The inputs are examined at most once every 513 frames; the
// first event has ramp length 0, every later change glides over 512 samples. A subclass maps the mode
// values to filter types. Audio thread only once built.
class BiquadCoeffProcessor : public DynamicPortsProcessor {
public:
    enum FilterType : uint32_t {
        LOWPASS = 0,
        HIGHPASS = 1,
        BANDPASS = 2,
        ALLPASS = 3,
        PEAK = 4,
        PEAK2 = 5,
        NOTCH = 6,
        LOSHELF = 7,
        HISHELF = 8,
    };
    static constexpr int32_t RECHECK_INTERVAL = 512;

    BiquadCoeffProcessor(ProcessorSpecification const& spec, ProcessorEnvironment const& env);

    ProcessableAndProcessFunc chooseProcessFunc(ProcessableOptions* options) override;
    virtual FilterType filterTypeForMode(int32_t mode) = 0;

    // The peak and shelf types at gain 1 give the identity section; a type above 8 ends the process.
    static BiquadCoeff<double> calcCoefficients(float frequency, float gain, float q, FilterType type,
                                                double sampleRate);

    void processf(Context const* context);

private:
    bool inputsUnchanged(AudioBuffer const* frequency, AudioBuffer const* gain, AudioBuffer const* q);

    int32_t mHoldCounter = 0;
    float mLastFrequency = -1.0f;
    float mLastQ = -1.0f;
    float mLastGain = -1.0f;
    FilterType mLastType = LOWPASS;
    bool mFirstComputation = true;
};

} // namespace engine
