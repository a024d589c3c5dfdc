// The base of every meter, scope, spectrum, LED and observer atom: it owns the helper with which the
// application switches the readout on and off, and tells its node the delay of its input relative to the
// signal it measures. Object-manager thread only.
#pragma once

#include "model-gen/mavro_core/AnalysisAtomBase.h"

namespace mvr::core {

class AnalysisAtom : public AnalysisAtomBase {
public:
    // Model to node: 1 the delay relative to the input (int32 samples).
    static constexpr unsigned int SET_DELAY_RELATIVE_TO_INPUT = 1;

    AnalysisAtom() = default;
    ~AnalysisAtom() override;

    // Sent also when the value is unchanged: the node may have measured with another delay meanwhile.
    void doSetAbsoluteDelayRelativeToInput(int32_t delay) override;
    // The helper has just sent its node a new record address (its node exists): readouts that size
    // buffers by their block do so here, on the object-manager thread.
    virtual void afterHelperAddressChanged() {}
};

} // namespace mvr::core
