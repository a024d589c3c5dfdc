#pragma once

#include "src/main/cpp/processor/NoteFilterProcessor.h"

namespace mvr::common_atoms {

// Moves each note to another pitch class: inport 1 the root, inport 2 the direction (1 up, 2 down, any
// other value nearest), inports 3 to 14 the target pitch class of each pitch class counted from the root.
class PitchClassMappingAtomProcessor : public engine::NoteFilterProcessor {
public:
    static constexpr unsigned FIRST_TARGET_INPORT = 3;

    PitchClassMappingAtomProcessor(engine::ProcessorSpecification const& spec, engine::ProcessorEnvironment const& env);

    engine::NoteEvent transformNoteOnEvent(engine::NoteEvent const& event) override;
};

} // namespace mvr::common_atoms
