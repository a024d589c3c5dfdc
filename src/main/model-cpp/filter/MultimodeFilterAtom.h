// The multimode ladder filter, its input tap and four stages mixed by audio-rate weights; one processor
// per voice. Object-manager thread only.
#pragma once

#include "model-gen/mavro_common_atoms/MultimodeFilterAtomBase.h"

namespace mvr::common_atoms {

class MultimodeFilterAtom : public MultimodeFilterAtomBase {
public:
    MultimodeFilterAtom() = default;
    ~MultimodeFilterAtom() override;

    engine::ProcessorCreator getProcessorCreator() const override;
};

} // namespace mvr::common_atoms
