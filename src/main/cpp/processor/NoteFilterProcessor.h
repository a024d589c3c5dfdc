#pragma once

#include "src/main/cpp/core/Processor.h"
#include "src/main/include/engine/event/EventBuffer.h"
#include "src/main/include/engine/event/Events.h"

#include <cstdint>
#include <vector>

namespace engine {

// Passes note-ons whose key and velocity lie in ranges and lets subclasses rewrite notes. Every note it
// started is remembered, so that its note-off and expressions follow it under the key it was started with
// and notes it dropped never end in a stray note-off. Ports from its ProcessorSpecification: inport 0 and
// outport 0 note events. Room for MAX_PLAYING_NOTES started notes is reserved up front; a note-on beyond
// them is dropped rather than growing the list on the audio thread. Audio thread once built.
class NoteFilterProcessor : public DynamicPortsProcessor {
public:
    static constexpr size_t MAX_PLAYING_NOTES = 256;
    static constexpr uint32_t OUTPUT_CAPACITY = 256;

    struct PlayingNote {
        int32_t channel = 0; // the low 4 bits of the note's channel
        int32_t inputKey = 0;
        int32_t outputKey = 0;
        double microPitch = 0;
    };

    NoteFilterProcessor(ProcessorSpecification const& spec, ProcessorEnvironment const& env);

    ProcessableAndProcessFunc chooseProcessFunc(ProcessableOptions* options) override;
    // Messages are ignored; the processors built on this one call the setters.
    void onMessage(unsigned int, Arguments const*) override {}

    virtual void processNoteEvent(NoteEvent const& event);
    virtual void processNoteOnEvent(NoteEvent const& event);
    virtual void processNoteOffEvent(NoteEvent const& event);
    virtual void processOtherEvent(NoteEvent const& event);
    virtual void processMidiEvent(NoteEvent const& event);
    virtual NoteEvent transformNoteOnEvent(NoteEvent const& event);
    // The key becomes the output key of the first playing note started with the event's key.
    virtual NoteEvent transformNoteOffEvent(NoteEvent const& event);
    virtual NoteEvent transformMidiEvent(NoteEvent const& event);
    virtual NoteEvent transformOtherEvent(NoteEvent const& event);

    void setKeyRange(int32_t low, int32_t high);
    void setVelocityRange(int32_t low, int32_t high);
    // Key and velocity byte inside the ranges, bounds included.
    bool shouldIncludeNote(int32_t channel, int32_t key, int32_t velocity) const;
    // The velocity byte of a velocity: the integer part of 127 * velocity, limited to 0...127.
    static int32_t velocityByte(float velocity);

    void startNote(int32_t channel, int32_t inputKey, int32_t outputKey);
    void stopNote(int32_t channel, int32_t inputKey);
    bool isKeyPlaying(int32_t channel, int32_t inputKey) const;
    // Lookups by input key alone ignore the channel and use the first match.
    int32_t getOutKeyForKey(int32_t inputKey) const;
    int32_t getTransposeForKey(int32_t inputKey) const;
    void setMicroPitchForKey(int32_t inputKey, double microPitch);
    double getMicroPitchForKey(int32_t inputKey) const;
    std::vector<PlayingNote> const& getPlayingNotes() const { return mPlaying; }

    void processf(Context const* context);

    // A note event with the fields every written event shares: time and channel (low 4 bits) of the
    // handled event, stack count 1, everything else zero.
    static NoteEvent makeEvent(NoteEvent const& from, int32_t type, int32_t key, float value);

protected:
    void emit(NoteEvent const& event);
    // The two halves of processf, for subclasses that do more in between: empty the outport, then hand
    // each input event to processNoteEvent.
    void clearOutput();
    void processInputEvents();

private:
    PlayingNote const* findByInputKey(int32_t inputKey) const;
    NoteEvent withOutputKey(NoteEvent const& event) const;

    std::vector<PlayingNote> mPlaying;
    int32_t mKeyLow = 0;
    int32_t mKeyHigh = 127;
    int32_t mVelocityLow = 0;
    int32_t mVelocityHigh = 127;
};

} // namespace engine
