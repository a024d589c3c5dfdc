/*
 * Builds the state of the frequency shifter: two oscillators and two half-band filters of the same
 * order and family, one for each branch, sized by the actual buffer size of the specification.
 */
#include "src/main/model-cpp/filter/FrequencyShifterAtomProcessor.h"

#include <initializer_list>

namespace mvr::common_atoms {

FrequencyShifterAtomProcessor::FrequencyShifterAtomProcessor(engine::ProcessorSpecification const& spec,
                                                             engine::ProcessorEnvironment const& env)
    : DynamicPortsProcessor(spec), mCarrierA(std::make_unique<engine::QuadratureOscillator>()),
      mCarrierB(std::make_unique<engine::QuadratureOscillator>()),
      mInPhaseFilter(
          std::make_unique<engine::HalfrateStereo>(HALFBAND_ORDER, HALFBAND_STEEP, spec.actualBufferSize(env))),
      mQuadratureFilter(
          std::make_unique<engine::HalfrateStereo>(HALFBAND_ORDER, HALFBAND_STEEP, spec.actualBufferSize(env))) {
    init(spec, env);
    // Both filters get the same coefficients and a reset, so the two branches start out matched.
    for (engine::HalfrateStereo* filter : {mInPhaseFilter.get(), mQuadratureFilter.get()}) {
        filter->loadCoefficients();
        filter->reset();
    }
}

FrequencyShifterAtomProcessor::~FrequencyShifterAtomProcessor() = default;

} // namespace mvr::common_atoms
