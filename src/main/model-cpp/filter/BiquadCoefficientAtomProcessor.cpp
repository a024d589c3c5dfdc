#include "src/main/model-cpp/filter/BiquadCoefficientAtomProcessor.h"

#include "base/core/Assert.h"

namespace mvr::common_atoms {

namespace {

// The place this report has always named, kept so that reports read the same.
constexpr char const* UNKNOWN_MODE_REPORT_FILE = "src/main/model-cpp/filter/BiquadCoefficientAtom";
constexpr int UNKNOWN_MODE_REPORT_LINE = 73;

} // namespace

engine::BiquadCoeffProcessor::FilterType BiquadCoefficientAtomProcessor::filterTypeForMode(int32_t mode) {
    static constexpr FilterType TYPES[8] = {LOWPASS, HIGHPASS, BANDPASS, PEAK, NOTCH, LOSHELF, HISHELF, ALLPASS};
    if (mode >= 0 && mode < 8)
        return TYPES[mode];
    if (base::core::ARE_ASSERTIONS_ENABLED)
        base::core::releaseCheckFailed(base::core::String("false"), base::core::String("Not implemented"),
                                       UNKNOWN_MODE_REPORT_FILE, UNKNOWN_MODE_REPORT_LINE);
    return LOWPASS;
}

} // namespace mvr::common_atoms
