/*
 * Rewrites note events on their way to an outport: it filters them by channel, moves them to
 * another channel and turns pitch bend into transpose events for the keys being held. The held
 * keys are recorded under their outgoing channel, which links the methods: bends look them up
 * there, and a change of channel settings ends them there. beforeProcess therefore has to run
 * before the events that use the new settings.
 */
#include "src/main/cpp/core/ChannelNoteModifier.h"

#include "src/main/cpp/dsp/NoteExpression.h"
#include "src/main/cpp/port/EventOutport.h"

namespace engine {

namespace {

EventBuffer<NoteEvent>* noteBufferOf(EventOutport& outport) {
    return static_cast<EventBuffer<NoteEvent>*>(outport.getEventBuffer());
}

void appendTranspose(EventBuffer<NoteEvent>* buffer, time_fx1616 time, int channel, int key, float value) {
    NoteEvent event;
    event.time = time;
    event.type = NoteEvent::TRANSPOSE;
    event.channel = channel;
    event.key = key;
    event.transition.value = clampNoteExpression(NoteEvent::TRANSPOSE, value);
    event.transition.transitionTimeInSamples = 0;
    buffer->addEvent(event);
}

} // namespace

float ChannelNoteModifier::computeTransposeValue(float bend, ChannelNoteModifierSettings const& settings) {
    return bend > 0 ? bend * float(settings.pitchBendRangeUp) : bend * float(-settings.pitchBendRangeDown);
}

void ChannelNoteModifier::reset() {
    for (auto& held : mHeld)
        held.reset();
}

// Ends the held notes on the channels they were sent to, since their own note-offs would be routed
// by the new settings. Clearing the flag keeps this to once per change.
void ChannelNoteModifier::beforeProcess(ChannelNoteModifierSettings& settings, EventOutport& outport) {
    if (!settings.noteChannelsChanged)
        return;
    EventBuffer<NoteEvent>* buffer = noteBufferOf(outport);
    for (int channel = 0; channel < 16; ++channel)
        for (int key = 0; key < 128; ++key)
            if (mHeld[channel].test(size_t(key))) {
                NoteEvent off;
                off.time = 0;
                off.type = NoteEvent::NOTE_OFF;
                off.channel = channel;
                off.key = key;
                off.transition.value = 0.5f;
                buffer->addEvent(off);
            }
    reset();
    settings.noteChannelsChanged = false;
}

void ChannelNoteModifier::processNoteEvent(ChannelNoteModifierSettings const& settings, EventOutport& outport,
                                           NoteEvent const& event) {
    int const in = event.channel & 15;
    int const out = settings.overrideNoteChannel == -1 ? in : settings.overrideNoteChannel & 15;
    // The filter compares the incoming channel, before any override; -1 lets every channel
    // through.
    if (settings.filterNoteChannel != -1 && settings.filterNoteChannel != in)
        return;
    EventBuffer<NoteEvent>* buffer = noteBufferOf(outport);
    NoteEvent copy = event;
    copy.channel = out;
    bool const wrapped = event.type == NoteEvent::WRAPPED_MIDI;
    // The low four bits of the status byte hold the MIDI channel and must agree with copy.channel.
    if (wrapped)
        copy.midi = (event.midi & ~0x0F) | out;
    if (wrapped && settings.convertPitchBendToPitchExpressions && (event.midi & 0xF0) == 0xE0) {
        // Two 7-bit halves, low one first, centred on 8192: 0 gives -1, 8192 gives 0 and 16383
        // gives just under 1.
        int const d1 = (event.midi >> 8) & 0x7F, d2 = (event.midi >> 16) & 0x7F;
        float const bend = float((d1 | d2 << 7) - 8192) / 8192.0f;
        mLastBend = bend;
        float const transpose = computeTransposeValue(bend, settings);
        for (int key = 0; key < 128; ++key)
            if (mHeld[out].test(size_t(key)))
                appendTranspose(buffer, event.time, out, key, transpose);
        // The bend itself is not forwarded, as the transposes replace it.
        return;
    }
    buffer->addEvent(copy);
    // Keys outside 0-127 pass on but are not tracked.
    bool const validKey = event.key >= 0 && event.key < 128;
    // A note starting during a bend gets its transpose after the note-on, at the same time.
    if (event.type == NoteEvent::NOTE_ON && validKey) {
        mHeld[out].set(size_t(event.key));
        if (settings.convertPitchBendToPitchExpressions && mLastBend != 0)
            appendTranspose(buffer, event.time, out, event.key, computeTransposeValue(mLastBend, settings));
    } else if (event.type == NoteEvent::NOTE_OFF && validKey) {
        mHeld[out].reset(size_t(event.key));
    }
}

} // namespace engine
