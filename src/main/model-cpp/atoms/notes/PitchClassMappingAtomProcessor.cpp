/*
 * Rewrites the key of a note-on from a table of targets, one per pitch class counted from the
 * root, and keeps its velocity. A pitch class mapped to itself leaves the key alone.
 */
#include "src/main/model-cpp/atoms/notes/PitchClassMappingAtomProcessor.h"

#include "src/main/model-cpp/atoms/AtomInputs.h"

namespace mvr::common_atoms {

PitchClassMappingAtomProcessor::PitchClassMappingAtomProcessor(engine::ProcessorSpecification const& spec,
                                                               engine::ProcessorEnvironment const& env)
    : NoteFilterProcessor(spec, env) {}

engine::NoteEvent PitchClassMappingAtomProcessor::transformNoteOnEvent(engine::NoteEvent const& event) {
    int32_t key = event.key;
    int32_t root = int8_t(lastIntValue(*this, 1) & 0xFF);
    int32_t r = pitchClass(int64_t(key) - root);
    int32_t target = pitchClass(lastIntValue(*this, FIRST_TARGET_INPORT + unsigned(r), r));
    int32_t k = key;
    if (target != r) {
        int32_t d = target - r;
        switch (lastIntValue(*this, 2)) {
        case 1:
            if (d < 0)
                d += 12;
            break;
        case 2:
            if (d > 0)
                d -= 12;
            break;
        default:
            // The nearest way lies in -5..6, so a tritone goes up: r = 11 with target 0 gives d =
            // -11, which becomes 1, and d = -6 becomes 6.
            if (d > 6)
                d -= 12;
            else if (d < -5)
                d += 12;
        }
        k = key + d;
        // The move is at most 11 semitones, so one octave brings a key back into range: 130
        // becomes 118.
        if (k < 0)
            k += 12;
        else if (k > 127)
            k -= 12;
    }
    return makeEvent(event, engine::NoteEvent::NOTE_ON, k, event.transition.value);
}

} // namespace mvr::common_atoms
