/*
 * Splits a continuous pitch offset into a whole key shift at the note-on and a transpose
 * expression for what is left. In each chunk the output is cleared, the notes already playing are
 * re-tuned if the offset has moved, and then the input events are handled. Incoming transpose
 * expressions get the offset added, and their own amount is stored per note so that a later
 * re-tuning can include it.
 */
#include "src/main/model-cpp/atoms/notes/NotePitchAtomProcessor.h"

#include "src/main/model-cpp/atoms/AtomInputs.h"

#include <algorithm>
#include <cmath>

namespace mvr::common_atoms {

namespace {

float clampExpression(double value) {
    return float(std::clamp(value, -128.0, 128.0));
}

// key + shift, folded into 0..127 by whole octaves.
int32_t foldKey(int32_t key, double shift) {
    // The shift is clamped before the cast to keep the conversion defined. The roundings below
    // take just enough octaves: -1 gives 11, -13 also gives 11, 128 gives 116 and 140 also gives
    // 116.
    int64_t k = int64_t(key) + int64_t(std::clamp(shift, -1e9, 1e9));
    if (k < 0)
        k += 12 * ((-k + 11) / 12);
    else if (k > 127)
        k -= 12 * ((k - 127 + 11) / 12);
    return int32_t(k);
}

} // namespace

NotePitchAtomProcessor::NotePitchAtomProcessor(engine::ProcessorSpecification const& spec,
                                               engine::ProcessorEnvironment const& env)
    : NoteFilterProcessor(spec, env) {}

engine::ProcessableAndProcessFunc NotePitchAtomProcessor::chooseProcessFunc(engine::ProcessableOptions*) {
    return engine::ProcessableAndProcessFunc::of(this, &NotePitchAtomProcessor::processf);
}

double NotePitchAtomProcessor::pitchOffset() {
    double v = firstSampleValue(*this, 1);
    // A pitch that is not a number moves nothing.
    return std::isfinite(v) ? v : 0.0;
}

void NotePitchAtomProcessor::processf(engine::Context const*) {
    clearOutput();
    double v = pitchOffset();
    // The offset is compared with the one last applied, not with that of the previous chunk, so
    // slow drift adds up: two moves of 0.006 re-tune at the second.
    if (std::fabs(v - mLastPitchOffset) > RETUNE_THRESHOLD) {
        mLastPitchOffset = v;
        // This runs before the input events, so it reaches the notes of earlier chunks; those
        // starting in this chunk take the offset in processNoteOnEvent. The key shift a note
        // already has is taken off: a note sent at its own key gets 2.3 when the offset goes from
        // 0 to 2.3.
        for (PlayingNote const& m : getPlayingNotes()) {
            engine::NoteEvent from;
            from.channel = m.channel;
            emit(makeEvent(from, engine::NoteEvent::TRANSPOSE, m.outputKey,
                           clampExpression(m.microPitch + v - double(m.outputKey - m.inputKey))));
        }
    }
    processInputEvents();
}

void NotePitchAtomProcessor::processNoteOnEvent(engine::NoteEvent const& event) {
    double v = pitchOffset();
    // An offset of 2.3 gives shift 2 and remainder 0.3, and 2.5 gives shift 3 and remainder -0.5.
    // The note-on is emitted before the expression, so that the expression finds its note.
    double shift = std::floor(v + 0.5);
    int32_t k = foldKey(event.key, shift);
    emit(makeEvent(event, engine::NoteEvent::NOTE_ON, k, event.transition.value));
    startNote(event.channel, event.key, k);
    double r = v - shift;
    if (std::fabs(r) > RETUNE_THRESHOLD)
        emit(makeEvent(event, engine::NoteEvent::TRANSPOSE, k, clampExpression(r)));
}

engine::NoteEvent NotePitchAtomProcessor::transformMidiEvent(engine::NoteEvent const& event) {
    return event;
}

engine::NoteEvent NotePitchAtomProcessor::transformOtherEvent(engine::NoteEvent const& event) {
    if (event.type != engine::NoteEvent::TRANSPOSE)
        return event;
    double c = pitchOffset() - double(getTransposeForKey(event.key));
    engine::NoteEvent e = makeEvent(event, engine::NoteEvent::TRANSPOSE, getOutKeyForKey(event.key),
                                    clampExpression(double(event.transition.value) + c));
    // The incoming transition time is kept, so the changed expression glides as long as the one
    // that came in.
    e.transition.transitionTimeInSamples = event.transition.transitionTimeInSamples;
    // The note keeps the amount the expression brought, so that a later re-tuning adds the offset to it
    // once.
    if (isKeyPlaying(event.channel, event.key))
        setMicroPitchForKey(event.key, double(event.transition.value));
    return e;
}

} // namespace mvr::common_atoms
