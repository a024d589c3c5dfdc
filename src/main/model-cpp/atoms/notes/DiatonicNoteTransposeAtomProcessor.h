#pragma once

#include "src/main/cpp/processor/NoteFilterProcessor.h"

namespace mvr::common_atoms {

// Transposes notes by scale degrees (inport 10) of a scale given by its root (inport 1) and its seven
// steps in semitones (inports 2 to 8). Notes outside the scale pass, move to a degree or are dropped as
// inport 9 says (1, 2, anything else); a key that no degree of the steps reaches counts as outside.
class DiatonicNoteTransposeAtomProcessor : public engine::NoteFilterProcessor {
public:
    static constexpr unsigned FIRST_STEP_INPORT = 2;
    static constexpr unsigned HANDLING_INPORT = 9;
    static constexpr unsigned TRANSPOSITION_INPORT = 10;

    DiatonicNoteTransposeAtomProcessor(engine::ProcessorSpecification const& spec,
                                       engine::ProcessorEnvironment const& env);

    void processNoteOnEvent(engine::NoteEvent const& event) override;
};

} // namespace mvr::common_atoms
