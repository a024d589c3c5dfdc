#pragma once

#include "src/main/cpp/processor/MuteProcessor.h"

namespace mvr::common_atoms {

// The engine's mute processor, inverted as the atom's "invert" says when it is made; message 0 (one
// bool) changes that later.
class MuteAtomProcessor : public engine::MuteProcessor {
public:
    MuteAtomProcessor(engine::ProcessorSpecification const& spec, engine::ProcessorEnvironment const& env);
    ~MuteAtomProcessor() override;
};

} // namespace mvr::common_atoms
