// Conversion of values between the numeric domains of "mavro_core.numeric_domain" (linear, decibel,
// pitch, ...): through the linear domain, one step out of the source domain and one into the target.
// The scalar form serves the model and the atoms' set-up; the buffer form runs once per chunk on the
// audio thread (value atoms convert a buffer in place) and neither allocates nor locks. Any thread.
#pragma once

#include "model-gen/mavro_core/NumericDomain.h"

namespace engine {
class AudioBuffer;
} // namespace engine

namespace mvr::core {

// parameter: the sample rate for damp_coefficient_60, unused otherwise. A domain value outside the
// enumeration leaves the value as it is in its step.
double convertNumericDomain(NumericDomainEnum from, NumericDomainEnum to, double value, double parameter);

// The same for the first frames values of in, into out; out may be in (the value atoms' use). Silence
// converted from linear to decibel gives -300 dB, not minus infinity.
void convertNumericDomain(NumericDomainEnum from, NumericDomainEnum to, engine::AudioBuffer& out,
                          engine::AudioBuffer const& in, int frames, float parameter);

} // namespace mvr::core
