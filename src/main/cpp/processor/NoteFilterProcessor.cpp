/*
 * Filters note events: processf clears the output, then hands each input record to
 * processNoteEvent, which picks a handler by type; the handlers rewrite the event with a transform
 * method and emit or drop it. mPlaying ties them together: a passed note-on adds an entry, later
 * events look up the output key there, and a note-off removes the entry. A subclass that rewrites
 * note-ons thus gets matching note-offs.
 */
#include "src/main/cpp/processor/NoteFilterProcessor.h"

#include "src/main/cpp/port/EventInport.h"
#include "src/main/cpp/port/EventOutport.h"

#include <algorithm>

namespace engine {

NoteFilterProcessor::NoteFilterProcessor(ProcessorSpecification const& spec, ProcessorEnvironment const& env)
    : DynamicPortsProcessor(spec) {
    // startNote stops at the same limit, so push_back stays within this capacity and does not
    // allocate.
    mPlaying.reserve(MAX_PLAYING_NOTES);
    createPorts(spec, env);
    updateNeedProcess();
    if (auto* out = static_cast<EventOutport*>(getOutport(0)))
        out->getEventBuffer()->reserve(OUTPUT_CAPACITY);
}

ProcessableAndProcessFunc NoteFilterProcessor::chooseProcessFunc(ProcessableOptions*) {
    // processf and its helpers use inport 0 and outport 0 without a null check, so it is not
    // offered without them.
    if (numInports() < 1 || numOutports() < 1)
        return {};
    return ProcessableAndProcessFunc::of(this, &NoteFilterProcessor::processf);
}

// Notes already playing keep their entries when a range changes, so their note-offs still get out.
// With low above high no note-on passes.
void NoteFilterProcessor::setKeyRange(int32_t low, int32_t high) {
    mKeyLow = low;
    mKeyHigh = high;
}

void NoteFilterProcessor::setVelocityRange(int32_t low, int32_t high) {
    mVelocityLow = low;
    mVelocityHigh = high;
}

bool NoteFilterProcessor::shouldIncludeNote(int32_t, int32_t key, int32_t velocity) const {
    return key >= mKeyLow && key <= mKeyHigh && velocity >= mVelocityLow && velocity <= mVelocityHigh;
}

int32_t NoteFilterProcessor::velocityByte(float velocity) {
    float const scaled = 127.0f * velocity;
    // Written as a negated comparison so that NaN also gives 0. The upper bound is tested before
    // the conversion, since a float too large for int32_t must not be converted; 0.5 gives 63.5
    // and so 63.
    if (!(scaled > 0.0f))
        return 0;
    return scaled >= 127.0f ? 127 : int32_t(scaled);
}

void NoteFilterProcessor::startNote(int32_t channel, int32_t inputKey, int32_t outputKey) {
    if (mPlaying.size() < MAX_PLAYING_NOTES)
        mPlaying.push_back({channel & 0x0F, inputKey, outputKey, 0.0});
}

// Removes the earliest matching entry. A key started twice has two entries and needs two
// note-offs.
void NoteFilterProcessor::stopNote(int32_t channel, int32_t inputKey) {
    auto it = std::find_if(mPlaying.begin(), mPlaying.end(), [&](PlayingNote const& n) {
        return n.channel == (channel & 0x0F) && n.inputKey == inputKey;
    });
    if (it != mPlaying.end())
        mPlaying.erase(it);
}

bool NoteFilterProcessor::isKeyPlaying(int32_t channel, int32_t inputKey) const {
    return std::any_of(mPlaying.begin(), mPlaying.end(),
                       [&](PlayingNote const& n) { return n.channel == (channel & 0x0F) && n.inputKey == inputKey; });
}

NoteFilterProcessor::PlayingNote const* NoteFilterProcessor::findByInputKey(int32_t inputKey) const {
    for (PlayingNote const& n : mPlaying)
        if (n.inputKey == inputKey)
            return &n;
    return nullptr;
}

int32_t NoteFilterProcessor::getOutKeyForKey(int32_t inputKey) const {
    PlayingNote const* n = findByInputKey(inputKey);
    return n ? n->outputKey : inputKey;
}

int32_t NoteFilterProcessor::getTransposeForKey(int32_t inputKey) const {
    PlayingNote const* n = findByInputKey(inputKey);
    return n ? n->outputKey - n->inputKey : 0;
}

void NoteFilterProcessor::setMicroPitchForKey(int32_t inputKey, double microPitch) {
    for (PlayingNote& n : mPlaying) {
        if (n.inputKey == inputKey) {
            n.microPitch = microPitch;
            return;
        }
    }
}

double NoteFilterProcessor::getMicroPitchForKey(int32_t inputKey) const {
    PlayingNote const* n = findByInputKey(inputKey);
    return n ? n->microPitch : 0.0;
}

NoteEvent NoteFilterProcessor::withOutputKey(NoteEvent const& event) const {
    NoteEvent out = event;
    // The mask keeps a rewritten key in 0...127; with no playing note under the key, the event's
    // own key is used.
    out.key = getOutKeyForKey(event.key) & 0x7f;
    return out;
}

NoteEvent NoteFilterProcessor::transformNoteOnEvent(NoteEvent const& event) {
    return event;
}

NoteEvent NoteFilterProcessor::transformNoteOffEvent(NoteEvent const& event) {
    return withOutputKey(event);
}

NoteEvent NoteFilterProcessor::transformMidiEvent(NoteEvent const& event) {
    return event;
}

NoteEvent NoteFilterProcessor::transformOtherEvent(NoteEvent const& event) {
    return withOutputKey(event);
}

void NoteFilterProcessor::emit(NoteEvent const& event) {
    auto* out = static_cast<EventOutport*>(getOutport(0));
    static_cast<EventBuffer<NoteEvent>*>(out->getEventBuffer())->addEvent(event);
}

void NoteFilterProcessor::processNoteEvent(NoteEvent const& event) {
    switch (event.type) {
    case NoteEvent::NOTE_OFF:
        processNoteOffEvent(event);
        break;
    case NoteEvent::WRAPPED_MIDI:
        processMidiEvent(event);
        break;
    case NoteEvent::NOTE_ON:
        processNoteOnEvent(event);
        break;
    default:
        processOtherEvent(event);
        break;
    }
}

void NoteFilterProcessor::processNoteOnEvent(NoteEvent const& event) {
    NoteEvent const out = transformNoteOnEvent(event);
    // The ranges are tested on the rewritten event: with a subclass that turns key 60 into 72, a
    // range of 0...70 drops the note.
    if (!shouldIncludeNote(out.channel, out.key, velocityByte(out.transition.value)))
        return;
    if (mPlaying.size() >= MAX_PLAYING_NOTES)
        return; // no note-on whose note-off could not be followed
    emit(out);
    // Stored under the incoming key, because the note-off will arrive with that one and not with
    // the rewritten key.
    startNote(out.channel, event.key, out.key);
}

void NoteFilterProcessor::processNoteOffEvent(NoteEvent const& event) {
    // The output key is looked up before stopNote erases the entry; afterwards the event would go
    // out under its input key.
    NoteEvent const out = transformNoteOffEvent(event);
    if (!isKeyPlaying(event.channel, event.key))
        return;
    emit(out);
    stopNote(event.channel, event.key);
}

void NoteFilterProcessor::processOtherEvent(NoteEvent const& event) {
    NoteEvent const out = transformOtherEvent(event);
    // A choke passes even if its key is not playing; other events, such as expressions, need a
    // playing note on their channel.
    if (event.type == NoteEvent::NOTE_CHOKE || isKeyPlaying(event.channel, event.key))
        emit(out);
}

void NoteFilterProcessor::processMidiEvent(NoteEvent const& event) {
    emit(transformMidiEvent(event));
}

// Audio thread.
void NoteFilterProcessor::processf(Context const*) {
    clearOutput();
    processInputEvents();
}

void NoteFilterProcessor::clearOutput() {
    static_cast<EventOutport*>(getOutport(0))->getEventBuffer()->clear();
}

void NoteFilterProcessor::processInputEvents() {
    auto const* in = static_cast<EventInport const*>(getInport(0));
    EventBufferBase const* events = in->isConnected() ? in->getEventBuffer() : nullptr;
    // The records are cast to NoteEvent below, so a buffer with records of another size is
    // skipped.
    if (events == nullptr || events->getRecordSize() != sizeof(NoteEvent))
        return;
    for (unsigned i = 0; i < events->getCount(); ++i)
        processNoteEvent(*static_cast<NoteEvent const*>(events->getRecord(i)));
}

NoteEvent NoteFilterProcessor::makeEvent(NoteEvent const& from, int32_t type, int32_t key, float value) {
    NoteEvent e;
    e.time = from.time;
    e.type = type;
    e.channel = from.channel & 0xF;
    e.key = key;
    e.transition.value = value;
    e.transition.transitionTimeInSamples = 0;
    e.midi = 0;
    e.flagA = 1;
    e.flagB = 0;
    return e;
}

} // namespace engine
