// The gain detector: the level of a signal in decibels, by peak or mean square, with attack and release; one processor
// per voice. Object-manager thread only.
#pragma once

#include "model-gen/mavro_common_atoms/GainDetectorAtomBase.h"

namespace mvr::common_atoms {

class GainDetectorAtom : public GainDetectorAtomBase {
public:
    GainDetectorAtom() = default;
    ~GainDetectorAtom() override;

    engine::ProcessorCreator getProcessorCreator() const override;
};

} // namespace mvr::common_atoms
