// A delay line with feedback and a dry/wet mix, sized by "max_delay_time" when its processors are made; one processor
// per voice. Object-manager thread only.
#pragma once

#include "model-gen/mavro_common_atoms/AudioDelayAtomBase.h"

namespace mvr::common_atoms {

class AudioDelayAtom : public AudioDelayAtomBase {
public:
    AudioDelayAtom() = default;
    ~AudioDelayAtom() override;

    engine::ProcessorCreator getProcessorCreator() const override;
};

} // namespace mvr::common_atoms
