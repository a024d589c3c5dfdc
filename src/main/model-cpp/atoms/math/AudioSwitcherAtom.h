// Switches between two audio inputs by a bool, crossfading over 10 ms; one processor per voice. Object-manager thread
// only.
#pragma once

#include "model-gen/mavro_common_atoms/AudioSwitcherAtomBase.h"

namespace mvr::common_atoms {

class AudioSwitcherAtom : public AudioSwitcherAtomBase {
public:
    AudioSwitcherAtom() = default;
    ~AudioSwitcherAtom() override;

    engine::ProcessorCreator getProcessorCreator() const override;
};

} // namespace mvr::common_atoms
