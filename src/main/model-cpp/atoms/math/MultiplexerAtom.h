// One of its audio inputs, picked by an integer; one processor per voice. Object-manager thread only.
#pragma once

#include "model-gen/mavro_common_atoms/MultiplexerAtomBase.h"

namespace mvr::common_atoms {

class MultiplexerAtom : public MultiplexerAtomBase {
public:
    MultiplexerAtom() = default;
    ~MultiplexerAtom() override;

    engine::ProcessorCreator getProcessorCreator() const override;
};

} // namespace mvr::common_atoms
