// An attack-hold-decay-sustain-release envelope driven by gate events; one processor per voice. Object-manager thread
// only.
#pragma once

#include "model-gen/mavro_common_atoms/AhdsrAtomBase.h"

namespace mvr::common_atoms {

class AhdsrAtom : public AhdsrAtomBase {
public:
    AhdsrAtom() = default;
    ~AhdsrAtom() override;

    engine::ProcessorCreator getProcessorCreator() const override;
};

} // namespace mvr::common_atoms
