#pragma once

#include "src/main/cpp/core/Processor.h"

#include <cstdint>

namespace mvr::common_atoms {

// Plays one note from a gate (inport 0, bool events), a key (inport 1, integer) and a velocity (inport 2,
// value): the gate opening starts the note, closing it ends the note it holds.
class NoteGeneratorAtomProcessor : public engine::DynamicPortsProcessor {
public:
    NoteGeneratorAtomProcessor(engine::ProcessorSpecification const& spec, engine::ProcessorEnvironment const& env);

    engine::ProcessableAndProcessFunc chooseProcessFunc(engine::ProcessableOptions* options) override;
    void processf(engine::Context const* context);

    int32_t getPlayingKey() const { return mPlayingKey; }

private:
    int32_t mPlayingKey = -1;
};

} // namespace mvr::common_atoms
