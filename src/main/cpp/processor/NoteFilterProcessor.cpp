#include "src/main/cpp/processor/NoteFilterProcessor.h"

#include "src/main/cpp/port/EventInport.h"
#include "src/main/cpp/port/EventOutport.h"

#include <algorithm>

namespace engine {

NoteFilterProcessor::NoteFilterProcessor(ProcessorSpecification const& spec, ProcessorEnvironment const& env)
    : DynamicPortsProcessor(spec) {
    mMappings.reserve(128);
    init(spec, env);
}

ProcessableAndProcessFunc NoteFilterProcessor::chooseProcessFunc(ProcessableOptions*) {
    return ProcessableAndProcessFunc::of(this, &NoteFilterProcessor::processf);
}

EventOutport* NoteFilterProcessor::noteOutport() const {
    return static_cast<EventOutport*>(const_cast<NoteFilterProcessor*>(this)->getOutport(0));
}

void NoteFilterProcessor::write(NoteEvent const& event) {
    static_cast<EventBuffer<NoteEvent>*>(noteOutport()->getEventBuffer())->addEvent(event);
}

void NoteFilterProcessor::processf(Context const*) {
    clearOutput();
    processInputEvents();
}

void NoteFilterProcessor::clearOutput() {
    noteOutport()->getEventBuffer()->clear();
}

void NoteFilterProcessor::processInputEvents() {
    auto const* inport = static_cast<EventInport const*>(getInport(0));
    EventBufferBase const* events = inport->getEventBuffer();
    if (events == nullptr || events->getRecordSize() != sizeof(NoteEvent))
        return;
    for (unsigned i = 0; i < events->getCount(); ++i)
        processNoteEvent(*static_cast<NoteEvent const*>(events->getRecord(i)));
}

void NoteFilterProcessor::processNoteEvent(NoteEvent const& event) {
    switch (event.type) {
    case NoteEvent::NOTE_ON:
        return processNoteOnEvent(event);
    case NoteEvent::NOTE_OFF:
        return processNoteOffEvent(event);
    case NoteEvent::WRAPPED_MIDI:
        return processMidiEvent(event);
    default:
        return processOtherEvent(event);
    }
}

void NoteFilterProcessor::processNoteOnEvent(NoteEvent const& event) {
    NoteEvent e = transformNoteOnEvent(event);
    if (!shouldIncludeNote(e.channel, e.key, e.transition.value))
        return;
    write(e);
    startNote(e.channel, event.key, e.key);
}

void NoteFilterProcessor::processNoteOffEvent(NoteEvent const& event) {
    NoteEvent e = transformNoteOffEvent(event);
    int32_t channel = event.channel & 0xF;
    if (!isKeyPlaying(channel, event.key))
        return;
    write(e);
    stopNote(channel, event.key);
}

void NoteFilterProcessor::processOtherEvent(NoteEvent const& event) {
    NoteEvent e = transformOtherEvent(event);
    if (event.type == NOTE_CHOKE || isKeyPlaying(event.channel & 0xF, event.key))
        write(e);
}

void NoteFilterProcessor::processMidiEvent(NoteEvent const& event) {
    write(transformMidiEvent(event));
}

NoteEvent NoteFilterProcessor::transformNoteOnEvent(NoteEvent const& event) {
    return event;
}

NoteEvent NoteFilterProcessor::transformNoteOffEvent(NoteEvent const& event) {
    NoteEvent e = event;
    e.key = getOutKeyForKey(event.key) & 0x7F;
    return e;
}

NoteEvent NoteFilterProcessor::transformMidiEvent(NoteEvent const& event) {
    return event;
}

NoteEvent NoteFilterProcessor::transformOtherEvent(NoteEvent const& event) {
    // Expressions and chokes follow their note as its note-off does.
    return NoteFilterProcessor::transformNoteOffEvent(event);
}

bool NoteFilterProcessor::shouldIncludeNote(int32_t, int32_t key, float velocity) const {
    float scaled = 127.0f * velocity;
    int32_t byte = scaled >= 127.0f ? 127 : (scaled > 0.0f ? int32_t(scaled) : 0);
    return key >= mKeyLow && key <= mKeyHigh && byte >= mVelocityLow && byte <= mVelocityHigh;
}

void NoteFilterProcessor::startNote(int32_t channel, int32_t key, int32_t outputKey) {
    mMappings.push_back(NoteMapping{channel & 0xF, key, outputKey, 0.0});
}

void NoteFilterProcessor::stopNote(int32_t channel, int32_t key) {
    auto it = std::find_if(mMappings.begin(), mMappings.end(),
                           [&](NoteMapping const& m) { return m.key == key && m.channel == (channel & 0xF); });
    if (it != mMappings.end())
        mMappings.erase(it);
}

bool NoteFilterProcessor::isKeyPlaying(int32_t channel, int32_t key) const {
    return std::any_of(mMappings.begin(), mMappings.end(),
                       [&](NoteMapping const& m) { return m.key == key && m.channel == (channel & 0xF); });
}

NoteFilterProcessor::NoteMapping const* NoteFilterProcessor::findMapping(int32_t key) const {
    for (NoteMapping const& m : mMappings)
        if (m.key == key)
            return &m;
    return nullptr;
}

int32_t NoteFilterProcessor::getOutKeyForKey(int32_t key) const {
    NoteMapping const* m = findMapping(key);
    return m ? m->outputKey : key;
}

int32_t NoteFilterProcessor::getTransposeForKey(int32_t key) const {
    NoteMapping const* m = findMapping(key);
    return m ? m->outputKey - m->key : 0;
}

double NoteFilterProcessor::getMicroPitchForKey(int32_t key) const {
    NoteMapping const* m = findMapping(key);
    return m ? m->microPitch : 0.0;
}

void NoteFilterProcessor::setMicroPitchForKey(int32_t key, double microPitch) {
    for (NoteMapping& m : mMappings)
        if (m.key == key) {
            m.microPitch = microPitch;
            return;
        }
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
