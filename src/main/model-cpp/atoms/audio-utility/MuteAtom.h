// Mutes audio by a bool input, optionally inverted; one processor per voice. Object-manager thread only.
#pragma once

#include "model-gen/mavro_common_atoms/MuteAtomBase.h"

namespace mvr::common_atoms {

class MuteAtom : public MuteAtomBase {
public:
    // Node message 0 carries "invert".
    static constexpr unsigned int INVERT_MESSAGE = 0;

    MuteAtom() = default;
    ~MuteAtom() override;

    engine::ProcessorCreator getProcessorCreator() const override;
    // Stores a different value and then sends it to every voice, also when it was equal.
    void doSetInvert(bool invert) override;
};

} // namespace mvr::common_atoms
