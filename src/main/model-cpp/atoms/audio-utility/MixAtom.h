// Mixes two signals by an amount, with an equal-gain or an equal-power law; one processor per voice.
// Object-manager thread only.
#pragma once

#include "model-gen/mavro_common_atoms/MixAtomBase.h"

namespace mvr::common_atoms {

class MixAtom : public MixAtomBase {
public:
    // Node message 0 carries the id of "mix_mode" (int32).
    static constexpr unsigned int MIX_MODE_MESSAGE = 0;

    MixAtom() = default;
    ~MixAtom() override;

    engine::ProcessorCreator getProcessorCreator() const override;
    // Stores a different value and then sends it to every voice, also when it was equal.
    void doSetMixMode(MixMode* mixMode) override;
};

} // namespace mvr::common_atoms
