// The state-variable filter atom: its four settings reach the running processors as node messages, sent on
// every change from the application, also when the value is unchanged. Object-manager thread only.
#pragma once

#include "model-gen/mavro_common_atoms/SvfFilterAtomBase.h"

namespace mvr::common_atoms {

class SvfFilterAtom : public SvfFilterAtomBase {
public:
    static constexpr unsigned int MESSAGE_INTERNAL_OVERSAMPLING = 0;
    static constexpr unsigned int MESSAGE_NONLINEARITY = 1;
    static constexpr unsigned int MESSAGE_CLIP_LEVEL = 2;
    static constexpr unsigned int MESSAGE_RESONANCE_MODE = 3;

    SvfFilterAtom() = default;
    ~SvfFilterAtom() override;

    engine::ProcessorCreator getProcessorCreator() const override;
    // Message 0: the stored factor (int32; one outside 1 to 4 is refused and the stored one sent).
    void doSetInternalOversampling(int32_t internalOversampling) override;
    // Message 1: the value's id (int32).
    void doSetNonlinearity(SvfFilterNonlinearity* nonlinearity) override;
    // Message 2: the linear gain 10^(level / 20) of the stored level in decibels (a NaN is not stored),
    // computed in double and sent as a float.
    void doSetClipLevel(double clipLevel) override;
    // Message 3: the value's id (int32).
    void doSetResonanceMode(SvfFilterResonanceMode* resonanceMode) override;
};

} // namespace mvr::common_atoms
