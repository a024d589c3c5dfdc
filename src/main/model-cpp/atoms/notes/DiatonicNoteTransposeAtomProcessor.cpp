/*
 * Answers each note-on with at most one note-on, a number of scale degrees away. The root, the
 * steps, the handling and the transposition are read afresh at every note-on, so a change affects
 * the notes that start after it. The degree of the key is found first, then a walk over the steps
 * gives the new key. Where a note goes out, startNote is given the input key together with the
 * output key.
 */
#include "src/main/model-cpp/atoms/notes/DiatonicNoteTransposeAtomProcessor.h"

#include "src/main/model-cpp/atoms/AtomInputs.h"

#include <algorithm>
#include <cmath>

namespace mvr::common_atoms {

namespace {

// The degree below or at each pitch class above the root, for notes moved into the scale.
constexpr int32_t DEGREE_AT_OR_BELOW[12] = {0, 1, 1, 2, 2, 3, 3, 4, 5, 5, 6, 6};

// The clamp comes before the cast because a float outside the range of int32_t has no defined
// conversion; 2.9 gives 2, and a value that is not finite gives 0.
int32_t truncatedStep(float value) {
    if (!std::isfinite(value))
        return 0;
    return int32_t(std::clamp(std::trunc(value), -1e6f, 1e6f));
}

} // namespace

DiatonicNoteTransposeAtomProcessor::DiatonicNoteTransposeAtomProcessor(engine::ProcessorSpecification const& spec,
                                                                       engine::ProcessorEnvironment const& env)
    : NoteFilterProcessor(spec, env) {}

void DiatonicNoteTransposeAtomProcessor::processNoteOnEvent(engine::NoteEvent const& event) {
    int32_t root = pitchClass(lastIntValue(*this, 1));
    int32_t key = event.key;
    int32_t p = pitchClass(key);
    int32_t s[7];
    for (unsigned i = 0; i < 7; ++i)
        s[i] = truncatedStep(firstSampleValue(*this, FIRST_STEP_INPORT + i));

    // The degree of a pitch class: the running sum of steps that reaches it, -1 when none does.
    auto degreeOf = [&](int32_t pc) {
        int32_t rel = pc - root;
        if (rel == 0)
            return 0;
        if (rel < 0)
            rel += 12;
        int64_t c = 0;
        for (int32_t j = 1; j <= 7; ++j) {
            c += s[j - 1];
            if (c == rel)
                return j;
            if (c > rel)
                return -1;
        }
        return -1;
    };
    // This walk wraps at the octave while degreeOf sums without wrapping, so a key found here can
    // still get -1 and be handled as outside.
    bool inScale = false;
    for (int32_t i = 0, q = root; i <= 7 && !inScale; ++i) {
        inScale = p == q;
        if (i < 7)
            q = pitchClass(int64_t(q) + s[i]);
    }
    int32_t d = inScale ? degreeOf(p) : -1;
    int64_t b = key;
    if (d < 0) {
        switch (lastIntValue(*this, HANDLING_INPORT)) {
        case 1:
            emit(makeEvent(event, engine::NoteEvent::NOTE_ON, key, event.transition.value));
            startNote(event.channel, key, key);
            return;
        case 2: {
            // With root 0 and steps 2 2 1 2 2 2 1, key 61 has rel 1 and n 1, so b becomes 60 + 2 =
            // 62 and d becomes 1.
            int32_t rel = pitchClass(int64_t(p) - root);
            int32_t n = DEGREE_AT_OR_BELOW[rel];
            b = int64_t(key) - rel;
            for (int32_t j = 0; j < n; ++j)
                b += s[j];
            d = degreeOf(pitchClass(b));
            if (d < 0)
                return;
            break;
        }
        default:
            return;
        }
    }
    int64_t t = lastIntValue(*this, TRANSPOSITION_INPORT);
    int64_t octave = 0;
    for (int32_t step : s)
        octave += step;
    int64_t k = b;
    // Whole turns of seven degrees add the sum of the steps; the rest walks the steps one by one.
    int64_t turns = (t >= 0 ? t : -t) / 7, rest = (t >= 0 ? t : -t) % 7;
    // With root 0 and steps 2 2 1 2 2 2 1, key 64 has degree 2: t = 9 adds one turn of 12 and s[2]
    // + s[3] = 3, giving 79, and t = -3 takes off s[1], s[0] and s[6], giving 59.
    if (t > 0) {
        k += turns * octave;
        for (int64_t m = 0; m < rest; ++m)
            k += s[(d + m) % 7];
    } else if (t < 0) {
        k -= turns * octave;
        for (int64_t m = 1; m <= rest; ++m)
            k -= s[((d - m) % 7 + 7) % 7];
    }
    // A key is moved back by one octave at most: 130 becomes 118, but 145 becomes 133 and is
    // dropped.
    if (k < 0)
        k += 12;
    else if (k > 127)
        k -= 12;
    if (k < 0 || k > 127)
        return;
    emit(makeEvent(event, engine::NoteEvent::NOTE_ON, int32_t(k), event.transition.value));
    startNote(event.channel, key, int32_t(k));
}

} // namespace mvr::common_atoms
