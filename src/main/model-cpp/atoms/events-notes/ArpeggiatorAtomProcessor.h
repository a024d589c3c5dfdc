// The arpeggiator's processor: on every step of a grid it plays one key, all keys or a random key of the
// held set (spread over extra octaves), with the velocity and gate of the pattern step, and forwards each
// held key's expressions to the notes made from it. Inports (by index): 0 notes, 1 rate (steps per
// beat), 2 mode ("arpeggiator_mode"), 3 octaves, 4 shuffle, 5 pattern length (1 to 16), 6 + 2s and 7 + 2s
// the velocity and gate of step s, 38 restart the pattern on every re-alignment, 39 global velocity,
// 40 global gate. Outports: 0 notes, 1 the current step index. Message 0 sets the transport time
// alignment delay in frames.
//
// The grid follows the delayed transport's beat time while it plays and the tempo while it is stopped.
// One 64-byte-aligned block holds every table from creation (the 128 keys' state, the sounding notes
// and the keys' expression interpolators), so the audio thread allocates nothing here but the doubling
// of a full note output.
#pragma once

#include "src/main/cpp/core/Processor.h"
#include "src/main/cpp/core/TimeTypes.h"
#include "src/main/cpp/dsp/AutomationInterpolator.h"
#include "src/main/include/engine/event/EventBuffer.h"
#include "src/main/include/engine/event/Events.h"

#include <cstdint>

namespace mvr::common_atoms {

class ArpeggiatorAtomProcessor : public engine::DynamicPortsProcessor {
public:
    static constexpr int KEYS = 128;
    static constexpr int MAX_STEPS = 16;
    static constexpr unsigned RESTART_INPORT = 38;
    static constexpr unsigned GLOBAL_VELOCITY_INPORT = 39;
    static constexpr unsigned GLOBAL_GATE_INPORT = 40;
    // A gate of at most a thousandth of a beat plays no note.
    static constexpr int64_t SHORTEST_GATE = 4294967;
    static constexpr uint8_t NOT_HELD = 255;

    // The ordinals of "arpeggiator_mode".
    enum Mode : int32_t {
        POLY = 0,
        UP = 1,
        DOWN = 2,
        UP_DOWN = 3,
        UP_THEN_DOWN = 4,
        DOWN_UP = 5,
        DOWN_THEN_UP = 6,
        RANDOM = 7,
    };

    ArpeggiatorAtomProcessor(engine::ProcessorSpecification const& spec, engine::ProcessorEnvironment const& env);

    engine::ProcessableAndProcessFunc chooseProcessFunc(engine::ProcessableOptions* options) override;
    void onMessage(unsigned int id, engine::Arguments const* arguments) override;
    void processf(engine::Context const* context);

    int32_t getAlignmentDelay() const { return mAlignmentDelay; }
    int32_t getStepIndex() const { return mStepIndex; }
    int32_t getLastKey() const { return mLastKey; }
    int32_t getOctaves() const { return mOctaves; }
    int32_t getPatternLength() const { return mPatternLength; }
    double getRate() const { return mRate; }
    int64_t getTimeToStep() const { return mTimeToStep; }
    bool isHeld(int key) const { return has(mHeld, key); }
    bool isEffective(int key) const { return has(mEffective, key); }
    int32_t getSourceKey(int key) const { return mSourceKey[key]; }
    unsigned getSoundingCount() const { return mSoundingCount; }

    // Key queries over the effective set, -1 when there is none.
    int32_t getNextKey(int32_t key) const;
    int32_t getPreviousKey(int32_t key) const;
    int32_t getLowestKey() const { return getNextKey(-1); }
    int32_t getHighestKey() const { return getPreviousKey(KEYS); }
    int32_t getRandomKey() const;

private:
    struct Sounding {
        uint8_t channel;
        uint8_t key;
    };

    static bool has(uint64_t const (&set)[2], int key) { return (set[key >> 6] >> (key & 63) & 1) != 0; }
    static void put(uint64_t (&set)[2], int key, bool on) {
        uint64_t const bit = uint64_t(1) << (key & 63);
        set[key >> 6] = on ? set[key >> 6] | bit : set[key >> 6] & ~bit;
    }
    bool anyHeld() const { return (mHeld[0] | mHeld[1]) != 0; }

    void processNoteEvent(engine::Context const* context, engine::NoteEvent const& event);
    void processRange(engine::Context const* context, int first, int end, int32_t mode);
    void processStep(engine::Context const* context, engine::time_fx1616 time, int32_t mode);
    void playStepNote(engine::time_fx1616 time, int32_t key, float velocity);
    void releaseNotes(engine::time_fx1616 time);
    void applyNoteOnSync(engine::Context const* context, engine::time_fx1616 time);
    void rateChanged(engine::Context const* context);
    void updateEffectiveNoteMask();
    int64_t calculateBeatTimeUntilNextStep(engine::Context const* context);
    void reset();
    void sendNoteExpressions(int32_t sourceKey, int channel, int key, engine::time_fx1616 time, bool release);
    int64_t stepLength() const;
    // Port readers at a sample of the chunk.
    float valueAt(unsigned inport, int sample, float fallback) const;
    double getRateAt(int sample) const { return valueAt(1, sample, 0); }
    float getVelocityAt(int step, int sample) const;
    float getGateAt(int step, int sample) const;
    float globalVelAt(int sample) const;
    float globalGateAt(int sample) const;
    int32_t lastInt(unsigned inport, int32_t fallback) const;
    bool lastBool(unsigned inport) const;

    engine::EventBuffer<engine::NoteEvent>* mOutput = nullptr;
    engine::Context const* mContext = nullptr;
    uint64_t mHeld[2] = {};
    uint64_t mEffective[2] = {};
    uint8_t mHeldChannel[KEYS];
    int8_t mSourceKey[KEYS];
    int8_t mSourceChannel[KEYS];
    int8_t mExpressionSource[KEYS];
    Sounding mSounding[KEYS] = {};
    unsigned mSoundingCount = 0;
    int32_t mOctaves = 1;
    int32_t mPatternLength = 1;
    double mRate = 0;
    bool mShuffle = false;
    bool mRestart = false;
    int32_t mLastKey = -1;
    int32_t mStepIndex = -1;
    int32_t mDirection = 0;
    int64_t mTimeToStep = 0;
    int64_t mGate = 0;
    int64_t mElapsed = 0;
    int64_t mNextStepPosition = 0;
    int32_t mAlignmentDelay;
    engine::NoteAutomationInterpolators mExpressions;
};

} // namespace mvr::common_atoms
