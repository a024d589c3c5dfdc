#pragma once

#include "src/main/cpp/processor/NoteFilterProcessor.h"

namespace mvr::common_atoms {

// Shifts every note by a continuous number of semitones (inport 1): the note-on goes out at the nearest
// key (whole octaves folded back into 0..127) with a transpose expression for the remainder, and the
// playing notes are re-tuned through transpose expressions when the offset moves by more than 0.01.
class NotePitchAtomProcessor : public engine::NoteFilterProcessor {
public:
    static constexpr double RETUNE_THRESHOLD = 0.01;

    NotePitchAtomProcessor(engine::ProcessorSpecification const& spec, engine::ProcessorEnvironment const& env);

    engine::ProcessableAndProcessFunc chooseProcessFunc(engine::ProcessableOptions* options) override;
    void processf(engine::Context const* context);

    void processNoteOnEvent(engine::NoteEvent const& event) override;
    engine::NoteEvent transformMidiEvent(engine::NoteEvent const& event) override;
    engine::NoteEvent transformOtherEvent(engine::NoteEvent const& event) override;

    double getLastPitchOffset() const { return mLastPitchOffset; }

private:
    double pitchOffset();

    double mLastPitchOffset = 0;
};

} // namespace mvr::common_atoms
