// The shared base of the spectral atoms: the FFT order and the window of their processors. Object-manager
// thread only.
#pragma once

#include "model-gen/mavro_common_atoms/AbstractFftAtomBase.h"

namespace mvr::common_atoms {

class AbstractFftAtom : public AbstractFftAtomBase {
public:
    AbstractFftAtom() = default;
    ~AbstractFftAtom() override;

    engine::ProcessorCreator getProcessorCreator() const override;
    // The order of "fft_order" unless it is "parent"; then the enclosing generic module's, 10 without
    // one. Kept within the window tables' orders.
    int getEffectiveFFTOrder() const;
    // Stores a different window and sends its ordinal to the processors on every call.
    void doSetWindowFunction(mvr::core::WindowFunction* windowFunction) override;
};

} // namespace mvr::common_atoms
