// The processor of the frequency shifter atom: in-port 0 the signal, in-port 1 the shift in hertz, out-port
// 0 the shifted signal (ports from the specification). It holds the two carriers of the Weaver method and
// the half-band low-pass of each branch, loaded and cleared when it is made (object-manager thread). It
// chooses no process function yet, so its output stays silent.
#pragma once

#include "src/main/cpp/core/Processor.h"
#include "src/main/cpp/dsp/HalfrateStereo.h"
#include "src/main/cpp/dsp/QuadratureOscillator.h"

#include <memory>

namespace mvr::common_atoms {

class FrequencyShifterAtomProcessor final : public engine::DynamicPortsProcessor {
public:
    // The half-band filters' order and family.
    static constexpr unsigned HALFBAND_ORDER = 6;
    static constexpr bool HALFBAND_STEEP = true;

    FrequencyShifterAtomProcessor(engine::ProcessorSpecification const& spec, engine::ProcessorEnvironment const& env);
    ~FrequencyShifterAtomProcessor() override;

    engine::ProcessableAndProcessFunc chooseProcessFunc(engine::ProcessableOptions*) override { return {}; }

    engine::QuadratureOscillator& carrierA() { return *mCarrierA; }
    engine::QuadratureOscillator& carrierB() { return *mCarrierB; }

private:
    std::unique_ptr<engine::QuadratureOscillator> mCarrierA;
    std::unique_ptr<engine::QuadratureOscillator> mCarrierB;
    std::unique_ptr<engine::HalfrateStereo> mInPhaseFilter;
    std::unique_ptr<engine::HalfrateStereo> mQuadratureFilter;
};

} // namespace mvr::common_atoms
