// One note input of an input port: the notes of the port that a controller script or the note routing
// asked for. A filter selects messages; key and velocity maps remap notes; MPE per-note controllers of
// the note channels become per-note expression messages (kind 1 pitch, 4 timbre, 5 pressure in bits
// 24-31); polyphonic aftertouch can be tagged with the note expression it drives. Every result goes,
// with its time, to the ring of the note input's id (LiveNoteQueues), read by the note sources on the
// audio thread.
//
// processEvent runs on a port's reader thread under midiInputSpinMutex; the setters run on the provider's
// reader thread under the same lock (see MidiInputDispatcher), and hand back what they replaced so that
// it is freed after the lock is released.
#pragma once

#include "base/core/Object.h"
#include "src/main/cpp/midiserver/LiveNoteQueues.h"

#include <bitset>
#include <cstdint>
#include <memory>

namespace MidiSystem {

struct CheckAndMatchMask {
    int32_t mask = 0;
    int32_t match = 0;
};

class NoteInput : public base::core::NonCopyable {
public:
    static constexpr int32_t MPE_OFF = -1;
    static constexpr int32_t PER_NOTE_PITCH = 1;
    static constexpr int32_t PER_NOTE_TIMBRE = 4;
    static constexpr int32_t PER_NOTE_PRESSURE = 5;

    explicit NoteInput(int32_t id) : mId(id) {}

    int32_t getID() const { return mId; }

    // True when a pair has (message XOR match) AND mask = 0; an empty filter accepts nothing.
    bool wantsToProcessEvent(int32_t message) const;
    bool shouldConsumeEvents() const { return mConsumeEvents; }

    // Each returns what it replaced.
    std::unique_ptr<CheckAndMatchMask[]> setCheckAndMatchMask(int32_t count,
                                                              std::unique_ptr<CheckAndMatchMask[]> pairs);
    void setShouldConsumeEvents(bool flag) { mConsumeEvents = flag; }
    // Ends (with a note off on channel 0, time 0) every held key that the new map sends elsewhere first.
    std::unique_ptr<int8_t[]> setKeyMap(std::unique_ptr<int8_t[]> map);
    std::unique_ptr<int8_t[]> setVelocityMap(std::unique_ptr<int8_t[]> map);
    // masterChannel 0 is the lower zone (note channels 1 to 15), 15 the upper zone (0 to 14).
    void setUseExpressiveMidi(bool enabled, int32_t masterChannel, int32_t pitchBendRange);
    void assignPolyphonicAftertouchToExpression(int32_t channel, int32_t expression, int32_t parameter);

    bool isMPEPerNoteChannel(int32_t channel) const;
    // The transformed message, or -1 to drop it. Remembers the last controller 106 of each channel.
    int32_t transformEvent(int32_t message);
    void processEvent(int32_t message, int64_t time);
    // Appended untransformed with time 0 unless the status is a system status; held keys untouched.
    void sendRawMidiEvent(int32_t status, int32_t data1, int32_t data2);

    bool isKeyHeld(int32_t key) const { return key >= 0 && key < 128 && mHeldKeys.test(size_t(key)); }

private:
    void endHeldKey(int32_t key);

    int32_t const mId;
    std::unique_ptr<int8_t[]> mKeyMap;
    std::unique_ptr<int8_t[]> mVelocityMap;
    std::unique_ptr<CheckAndMatchMask[]> mFilter;
    int32_t mFilterCount = 0;
    bool mConsumeEvents = true;
    std::bitset<128> mHeldKeys;
    int32_t mAftertouchExpression[16] = {};
    int8_t mAftertouchParameter[16] = {};
    int32_t mMpeMasterChannel = MPE_OFF;
    int32_t mPitchBendRange = 48;
    uint8_t mLastController106[16] = {};
};

// The rings of the note input ids 0 to 511; other ids write nothing and read nothing. A full ring drops
// the newest record and counts it.
void sendUsingDirectPath(int32_t id, int32_t message, int64_t time);
int32_t getDirectPathMidiEvents(int32_t id, mvr::core::TimedMidiMessage* records, int32_t max);
// The keyboards' rings: move up to `max` events, oldest first, into `events`; return how many.
int32_t getOnscreenKeyboardNoteEvents(engine::NoteEvent* events, int32_t max);
int32_t getVirtualKeyboardNoteEvents(engine::NoteEvent* events, int32_t max);
bool shouldNoteSourceBePartOfOMNI(int32_t id);

} // namespace MidiSystem
