#pragma once

#include "src/main/cpp/core/Processor.h"
#include "src/main/include/engine/event/Events.h"

#include <cstdint>
#include <vector>

namespace engine {

class EventOutport;

// Passes the note events of inport 0 to outport 0, letting subclasses rewrite them, and remembers for every
// note it let through which output key that note was given, so that the note's note-off, expressions and
// choke follow it. Notes whose key or velocity lie outside the ranges are dropped, and so are the
// note-offs and expressions of notes that were never let through. Audio thread only once built; the
// mapping list has room for 128 notes from construction.
class NoteFilterProcessor : public DynamicPortsProcessor {
public:
    static constexpr int32_t NOTE_CHOKE = 8;

    struct NoteMapping {
        int32_t channel;
        int32_t key;
        int32_t outputKey;
        double microPitch;
    };

    NoteFilterProcessor(ProcessorSpecification const& spec, ProcessorEnvironment const& env);

    ProcessableAndProcessFunc chooseProcessFunc(ProcessableOptions* options) override;
    void processf(Context const* context);

    virtual void processNoteEvent(NoteEvent const& event);
    virtual void processNoteOnEvent(NoteEvent const& event);
    virtual void processNoteOffEvent(NoteEvent const& event);
    virtual void processOtherEvent(NoteEvent const& event);
    virtual void processMidiEvent(NoteEvent const& event);
    virtual NoteEvent transformNoteOnEvent(NoteEvent const& event);
    virtual NoteEvent transformNoteOffEvent(NoteEvent const& event);
    virtual NoteEvent transformMidiEvent(NoteEvent const& event);
    virtual NoteEvent transformOtherEvent(NoteEvent const& event);

    void setKeyRange(int32_t low, int32_t high) {
        mKeyLow = low;
        mKeyHigh = high;
    }
    void setVelocityRange(int32_t low, int32_t high) {
        mVelocityLow = low;
        mVelocityHigh = high;
    }
    // Key and velocity byte (integer part of 127 x velocity, held at 0..127) inside the ranges.
    bool shouldIncludeNote(int32_t channel, int32_t key, float velocity) const;

    void startNote(int32_t channel, int32_t key, int32_t outputKey);
    void stopNote(int32_t channel, int32_t key);
    bool isKeyPlaying(int32_t channel, int32_t key) const;
    // By incoming key alone, the first mapping on any channel.
    int32_t getOutKeyForKey(int32_t key) const;
    int32_t getTransposeForKey(int32_t key) const;
    double getMicroPitchForKey(int32_t key) const;
    void setMicroPitchForKey(int32_t key, double microPitch);

    std::vector<NoteMapping> const& getNoteMappings() const { return mMappings; }

    // A note event with the fields every written event shares: time and channel (low 4 bits) of the
    // handled event, stack count 1, everything else zero.
    static NoteEvent makeEvent(NoteEvent const& from, int32_t type, int32_t key, float value);

protected:
    // The two halves of processf: empty the outport, then hand each input event to processNoteEvent.
    void clearOutput();
    void processInputEvents();
    void write(NoteEvent const& event);
    EventOutport* noteOutport() const;

private:
    NoteMapping const* findMapping(int32_t key) const;

    std::vector<NoteMapping> mMappings;
    int32_t mKeyLow = 0;
    int32_t mKeyHigh = 127;
    int32_t mVelocityLow = 0;
    int32_t mVelocityHigh = 127;
};

} // namespace engine
