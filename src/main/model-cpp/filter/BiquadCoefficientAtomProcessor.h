#pragma once

#include "src/main/cpp/processor/BiquadCoeffProcessor.h"

namespace mvr::common_atoms {

// The coefficient processor of the biquad coefficient atom: its mode values are the value ids of the
// atom's filter type ("lowpass" 0, "highpass" 1, "bandpass" 2, "peak" 3, "notch" 4, "loshelf" 5,
// "hishelf" 6, "allpass" 7).
class BiquadCoefficientAtomProcessor : public engine::BiquadCoeffProcessor {
public:
    using BiquadCoeffProcessor::BiquadCoeffProcessor;

    // Any other value stops the process while assertions are enabled and gives the low-pass otherwise.
    FilterType filterTypeForMode(int32_t mode) override;
};

} // namespace mvr::common_atoms
