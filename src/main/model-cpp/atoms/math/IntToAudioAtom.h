// A stepped integer as an audio-rate signal, value x multiplier + offset; one processor per voice. Object-manager
// thread only.
#pragma once

#include "model-gen/mavro_common_atoms/IntToAudioAtomBase.h"

namespace mvr::common_atoms {

class IntToAudioAtom : public IntToAudioAtomBase {
public:
    // Node messages of the processor's own: 0 "offset", 1 "multiplier" (doubles), 2 "smoothing" (bool).
    static constexpr unsigned int OFFSET_VALUE_MESSAGE = 0;
    static constexpr unsigned int MULTIPLIER_VALUE_MESSAGE = 1;
    static constexpr unsigned int SMOOTHING_VALUE_MESSAGE = 2;

    IntToAudioAtom() = default;
    ~IntToAudioAtom() override;

    engine::ProcessorCreator getProcessorCreator() const override;
    // Each runs the generated hook (a changed value goes out as the member message) and then sends the value
    // as the processor's own message in every case; a NaN is neither stored nor sent.
    void doSetMultiplier(double multiplier) override;
    void doSetOffset(double offset) override;
    void doSetSmoothing(bool smoothing) override;
};

} // namespace mvr::common_atoms
